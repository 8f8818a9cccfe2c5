// Small helpers for building the page's elements.

// element('output', {'data-box': 'txtLine0'}, '-'): attributes as given; children a
// string, a node or a list of them.
export function element(tag, attributes = {}, children = []) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) {
        if (value !== undefined && value !== null && value !== false)
            node.setAttribute(name, value === true ? '' : String(value));
    }
    node.append(...(Array.isArray(children) ? children : [children]));
    return node;
}

export function byId(id) {
    return document.getElementById(id);
}

