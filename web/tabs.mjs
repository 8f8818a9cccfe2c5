// The sections as tabs: a click or Enter shows a section; the arrow keys, Home
// and End move between the tabs, and Tab goes on into the section shown.

function select(tabs, tab, focus) {
    for (const other of tabs) {
        const selected = other === tab;
        other.setAttribute('aria-selected', String(selected));
        other.tabIndex = selected ? 0 : -1;
        document.getElementById(other.getAttribute('aria-controls')).hidden = !selected;
    }
    if (focus)
        tab.focus();
    // Charts drawn while hidden take their width now.
    window.dispatchEvent(new Event('resize'));
}

export function setupTabs(list) {
    const tabs = [...list.querySelectorAll('[role="tab"]')];
    for (const tab of tabs) {
        tab.addEventListener('click', () => select(tabs, tab, false));
        tab.addEventListener('keydown', (event) => {
            const at = tabs.indexOf(tab);
            const to = {ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: tabs.length - 1}[event.key];
            if (to === undefined)
                return;
            event.preventDefault();
            select(tabs, tabs[(to + tabs.length) % tabs.length], true);
        });
    }
}
