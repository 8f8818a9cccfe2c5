/*
 * Holds every window's tooltip text in one constant table and looks a text up by window, control
 * name and element index. An entry either belongs to one window or, with no window, serves every
 * window that has a control of that name and index. ToolTip walks the table, returns the first
 * matching entry of the asked window at once, and falls back to the first matching window-less
 * entry only when the window has none. Ranges let one entry cover several elements of a control
 * array, and a single control is looked up with index -1.
 */
#include "ToolTips.h"

#include <cstring>

namespace velk {

namespace {

// One row of the table. All its strings are literals, so the whole table can be constexpr and
// every row points at static storage that outlives any caller.
struct ToolTipText {
    const char* form;  // nullptr: the same text in every window that has the control
    // Compared exactly and case-sensitively with the name asked for. CmdPrint, TxtEndTime and
    // Label7 therefore match only those spellings, and cmdPrint would find nothing.
    const char* name;
    int first;  // element range of a control array, -1 for a single control
    // Inclusive upper end of the range, equal to first for a single element. A single control has
    // -1 for both, so it matches only index -1. A row such as txtChEnable 1..4 matches indexes 1,
    // 2, 3 and 4 but never -1, so the same name asked for as a single control finds nothing there.
    int last;
    // UTF-8, decoded by QString::fromUtf8 when returned. A range row gives the same text to every
    // element it covers, so a channel number appears in it as a literal n rather than the
    // element's own number.
    const char* text;
};

// Every tooltip of every window, in one place. A range of array elements shares
// one text; its "n" is part of the text.
constexpr ToolTipText kToolTips[] = {
    {kCaptureForm, "cboPort", -1, -1,
     "Port: The serial port the board is plugged into.  The list follows the devices plugged "
     "in; a device path such as /dev/pts/4 may be typed."},
    {kCaptureForm, "cboBaud", -1, -1, "Baud: The port's speed; the board sends at 115200."},
    {kCaptureForm, "txtFolder", -1, -1, "Folder: Where the log file is written."},
    {kCaptureForm, "txtLogName", -1, -1,
     "File: The log file's name.  An existing file is never replaced: you are asked whether "
     "to add to it."},
    {kCaptureForm, "cmdStart", -1, -1,
     "Start: Opens the port and records every byte the board sends into the log file."},
    {kCaptureForm, "cmdStop", -1, -1, "Stop: Ends the recording and closes the log file."},
    {kCaptureForm, "txtTerminal", -1, -1, "The last lines received from the board."},
    {kCaptureForm, "txtCommand", -1, -1,
     "Command: Sent to the board with a carriage return when Enter is pressed.  Up and Down "
     "go through the commands sent before."},
    {kCaptureForm, "cmdV1", -1, -1, "Asks the board for its settings (V1)."},
    {kCaptureForm, "cmdDG", -1, -1, "Asks the board for its GPS status (DG)."},
    {kCaptureForm, "cmdST", -1, -1, "Asks the board for its status (ST)."},
    {kCaptureForm, "cmdCE", -1, -1, "Turns the board's counting on (CE): data lines follow."},
    {kCaptureForm, "cmdCD", -1, -1, "Turns the board's counting off (CD)."},
    {kCaptureForm, "txtTriggerRate", 1, 4,
     "Ch n triggers: The triggers of channel n per second since the start."},
    {kCaptureForm, "txtCoincidenceMinute", -1, -1,
     "Coincidences per second over the last minute: events with a channel triggered."},
    {kCaptureForm, "txtCoincidenceStart", -1, -1,
     "Coincidences per second since the start: events with a channel triggered."},
    {kCaptureForm, "txtGpsTime", -1, -1, "The UTC time and date of the latest data line."},
    {kCaptureForm, "chartRate", -1, -1,
     "The events of each minute; the minute in progress scaled to a whole minute."},
    {kCaptureForm, "cmdProcess", -1, -1,
     "Process this log: Opens the Processing window on the log just recorded."},
    {kReviewForm, "cmdNextRecord", -1, -1,
     "Next Record: This button causes the next record to be read from the input file.  It is "
     "displayed in the next available display line or scrolled if full."},
    {kReviewForm, "cmdNextData", -1, -1,
     "Next Data Line:  This button causes successive input records to be read and displayed until "
     "the next data line is found.  This will skip over all header type records.  Progress is "
     "reported by updating the Line # field."},
    {kReviewForm, "cmdNextEvent", -1, -1,
     "Next Event: This button causes successive input records to be read and displayed until the "
     "next complete event has been totaled and displayed.  The first record of a new event is "
     "always displayed in the top position unless the event has more than 4 records in it. "},
    {kReviewForm, "cmdNextHeader", -1, -1,
     "Next Header Line:  This button causes successive input records to be read and displayed "
     "until the next non-data line is found.  This will skip over all data-type records.  "
     "Progress is reported by updating the Line # field."},
    {kReviewForm, "CmdPrint", -1, -1,
     "Print: This sends a copy of the form to the default windows printer."},
    {kReviewForm, "cmdExit", -1, -1,
     "Close:  This button will close the DataReview form and return to the Processing form."},
    {nullptr, "txtFilPath", -1, -1,
     "Input File Name: This is the path and filename for the chosen input file."},
    {nullptr, "txtSerialNumber", -1, -1,
     "DAQ Serial Number: This is the serial number of the DAQ that was used to produce this set of "
     "data.  This number is extracted from one of the header records created when the  user "
     "executed the H1 command."},
    {nullptr, "txtChEnable", 1, 4,
     "Channels Enabled: Lists each of the four channels (1-4) that are enabled by the DAQ to take "
     "data.  This information is extracted from one of the header records created when the  user "
     "executed the V1 command."},
    {nullptr, "txtCoincidenceLevel", -1, -1,
     "Coincidence Level: Specifies the coincidence level that was set on the DAQ while it was "
     "taking data.  2-fold implies that at least any two of the enabled channels must be triggered "
     "within the gate window of time in order to trigger an event.  This information is extracted "
     "from one of the header records created when the user executed the V1 command."},
    {nullptr, "txtVetoEnabled", -1, -1,
     "Veto Enabled: Specifies whether one of the channels was set to disallow an event if it was "
     "triggered within the gate window of time even if other channel were coincident.  This "
     "information is extracted from one of the header records created when the user executed the "
     "V1 command."},
    {nullptr, "txtPreTrigWindow", -1, -1,
     "Pre Trig: This is the maximum piece of the Gate window time that data will be kept prior to "
     "the actual event trigger.  For example, on a 2-fold coincidence, with gate = 100ns and "
     "pre-trig = 40; If one channel trigger occurs 60 ns after the first, it will trigger an event "
     "but only the second trigger will be recorded (60 is less than gate but more than pre-trig).  "
     "This information is extracted from one of the header records created when the user executed "
     "the V1 command."},
    {nullptr, "txtGateWindow", -1, -1,
     "Gate: This is the maximum amount of time between channel triggers that will be considered "
     "coincident and may trigger an event.  For example, on a 3-fold coincidence, with gate = "
     "100ns and pre-trig = 40; the second trigger occurs 60 ns after the first, the third occurs "
     "50 ns after the second.  This will not produce an event (60 + 50 is greater than gate).  "
     "This information is extracted from one of the header records created when the user executed "
     "the V1 command."},
    {nullptr, "txtPostTrigWindow", -1, -1,
     "Post: This is the smallest piece of the Gate window that follows the maximum pre-trig.  It "
     "is calculated as Gate - Pre-trig."},
    {nullptr, "txtBeginDate", -1, -1,
     "Beginning Date/Time: This is the UTC date and Time from the first good event record in the "
     "file.  It is in the format of \"DDMMYY\" and \"HHMMSS.sss\""},
    {nullptr, "txtBeginTime", -1, -1,
     "Beginning Date/Time: This is the UTC date and Time from the first good event record in the "
     "file.  It is in the format of \"DDMMYY\" and \"HHMMSS.sss\""},
    {kReviewForm, "lblRuler", -1, -1,
     "Data Display: This is the display of up to 4 of the latest lines read.  A typical example of "
     "a data line is displayed above.  Header lines will have a \":\" symbol.  Data lines with an "
     "event trigger will have a \">\" symbol.  Data lines without an event trigger (continued "
     "events) will have a \"-\" symbol.  Successive lines will add to the bottom and the list will "
     "scroll.  New event triggers will always clear the display and start at the top."},
    {kReviewForm, "txtLineNumber", -1, -1,
     "Line #: This is the line number of the last line currently displayed.  It is the number of "
     "successive reads delimited by CR."},
    {kReviewForm, "txtHeaderNumber", -1, -1,
     "Hdr Lns: This the current count of lines that are NOT in data line format."},
    {kReviewForm, "txtDataNumber", -1, -1,
     "Data Lns:  This is the current count of lines that are in data line format"},
    {kReviewForm, "txtEventNumber", -1, -1,
     "Events: This is the current count of event that have been triggered."},
    {kReviewForm, "txtEventNew", -1, -1,
     "New Event: This will be true if bit 7 of word 2 is set in the current record.  This defines "
     "the record to be the first set of data for a new event.  An event is created whenever the "
     "n-fold coincidence condition is met within the gate window of time.  Successive records may "
     "include information about additional triggers within the gate."},
    {kReviewForm, "txtGoodData", -1, -1,
     "Good Data:  This will be true if the current record is a Data Record, the FPGA clock is not "
     "zero, the GPS Status is \"A\", and the GPS Timing Status is \"0\".  "},
    {kReviewForm, "txtDataRecord", -1, -1,
     "Data Record:  This will be true if the current record contains text in the correct word "
     "format."},
    {kReviewForm, "txtEventClock", -1, -1,
     "Event Clock: This is the FPGA clock count at the time of the first record of the current "
     "event.  Each count represents 40ns of time.  This clock recycles continuously."},
    {kReviewForm, "txtUTCDate", -1, -1,
     "UTC Date & Time: This is the UTC date and Time from the first record of the current event.  "
     "It is in the format of \"DDMMYY\" and \"HHMMSS.sss\".  Calculating the exact UTC time of an "
     "event  = UTC Time + GPS Delay + Event Clock - 1PPS Offset (resolution=40ns)"},
    {kReviewForm, "txtUTCTime", -1, -1,
     "UTC Date & Time: This is the UTC date and Time from the first record of the current event.  "
     "It is in the format of \"DDMMYY\" and \"HHMMSS.sss\".  Calculating the exact UTC time of an "
     "event  = UTC Time + GPS Delay + Event Clock - 1PPS Offset (resolution=40ns)"},
    {kReviewForm, "txtElapsedSeconds", -1, -1,
     "Elapsed Seconds: This is the total number of seconds that have elapsed from the Beginning "
     "event to the current event."},
    {kReviewForm, "txtPPSOffset", -1, -1,
     "1PPS Offset:  This is the FPGA clock count at the time of the most recent 1PPS signal from "
     "GPS.  In other words it was the clock count when the last UTC Time was correct."},
    {kReviewForm, "txtGPSStatus", -1, -1,
     "GPS Status: An \"A\" signifies that the GPS system was operating correctly without any "
     "errors"},
    {kReviewForm, "txtGPSSats", -1, -1,
     "GPS Sats: This is the number of satellites currently being tracked.  At least 3 are needed "
     "to get good data."},
    {kReviewForm, "txtGPSTimingStatus", -1, -1,
     "GPS Time Status: A \"0\" implies that there is no known problem with the time data from the "
     "GPS"},
    {kReviewForm, "txtGPSDelay", -1, -1,
     "GPS Delay: This is the number of ms by which the GPS timing signal is delayed."},
    {kReviewForm, "txtFPGAClock", -1, -1,
     "FPGA Clock: This is the FPGA clock count at the time of the current data record.  Each count "
     "represents 40ns of time.  This clock recycles continuously.  "},
    {kReviewForm, "txtChTrig", 1, 4,
     "Trigger-RE:  This is true if a rising edge was triggered on this channel during this event."},
    {kReviewForm, "txtChTime", 1, 4,
     "TMC Time to RE: This is the TMC count of the RE relative to the event clock.  Each TMC count "
     "represents 1.25ns of time.  These clocks count up 32.  This defines the longest time "
     "interval represented by a single data record and why events are often several records long."},
    {kReviewForm, "txtChTOT", 1, 4,
     "TMC TOT: This is the TMC count from the rising edge to the falling edge on this channel "
     "during this event.  It is the Time-over-Threshold and is a measure of the total energy "
     "deposited by the muon."},
    {kStatisticsForm, "txtEndDate", -1, -1,
     "Ending Date/Time: This is the UTC date and Time from the last event of the input file.  It "
     "is in the format of \"DDMMYY\" and \"HHMMSS.sss\".  "},
    {kStatisticsForm, "TxtEndTime", -1, -1,
     "Ending Date/Time: This is the UTC date and Time from the last event of the input file.  It "
     "is in the format of \"DDMMYY\" and \"HHMMSS.sss\".  "},
    {kStatisticsForm, "txtElapsedSeconds", -1, -1,
     "Elapsed Seconds: This is the total number of seconds that have elapsed from the Beginning to "
     "the Ending Date/Time."},
    {kStatisticsForm, "txtLine", 0, 0,
     "Record Lines Total: Counts each set of text delimited by CR."},
    {kStatisticsForm, "txtLine", 1, 1,
     "Header Lines: Counts each record line that is not a data line."},
    {kStatisticsForm, "txtLine", 2, 2,
     "Data Lines: Counts each record line that contains text in the correct word format."},
    {kStatisticsForm, "txtLine", 3, 3, "Invalid GPS Status: Data line with Word 13 not = \"A\""},
    {kStatisticsForm, "txtLine", 5, 5, "No FPGA Clock: Data Line with Word 1 = 0"},
    {kStatisticsForm, "txtLine", 6, 6, "No GPS Update: Data line with Word 15 not= \"0\""},
    {kStatisticsForm, "txtLine", 7, 7,
     "Valid Data Lines: Usable Data Lines (i.e. without Invalid GPS, No FPGA, & No GPS update)"},
    {kStatisticsForm, "txtEvent", 0, 0,
     "Event Total: All Data Lines with New Event flag (i.e. Bit 7 of Word 2 set)"},
    {kStatisticsForm, "txtEvent", 1, 1,
     "Invalid Events: Events discarded because Data Line was not valid"},
    {kStatisticsForm, "txtEvent", 2, 2, "Valid Events: Valid Data Lines with New Event flag "},
    {kStatisticsForm, "txtCoincidence", 1, 4,
     "n-Fold Coincidences: Count of any Valid Event with n of the 4 channels triggered.  This "
     "counts any trigger normal or otherwise.  Example: An event records channels 1 & 2 as "
     "normally triggered (i.e. rising before falling), nothing for channel 3, and a falling orphan "
     "on channel 4 (i.e. falling but no rising); then it would count as a 3-fold coincidence."},
    {kStatisticsForm, "txtCoincidence", 5, 5,
     " Total Coincidences: This is the sum of all 4 n-fold counts.  It should equal the Valid "
     "Event count."},
    {kStatisticsForm, "txtCoincidencePC", 1, 4,
     "%:  This is the ratio of n-fold events to all events"},
    {kStatisticsForm, "txtTrig", 0, 0,
     "Triggers Total: Up to 4 triggers (one for each channel) may be counted for each Valid Event. "
     " A channel is counted as triggered if either or both of rising edge or falling edge trigger "
     "bits (bit 5) was set at any time during an event."},
    {kStatisticsForm, "txtTrig", 1, 1,
     "Falling Orphans: A channel records a falling edge without a rising edge during a valid "
     "event."},
    {kStatisticsForm, "txtTrig", 2, 2,
     "Falling Before: A channel records both a rising and a falling edge.  However, the last "
     "falling edge occurred earlier than the last rising edge during a valid event."},
    {kStatisticsForm, "txtTrig", 3, 3,
     "Rising Orphans: A channel records a rising edge without a falling edge during a valid "
     "event."},
    {kStatisticsForm, "txtTrig", 4, 4,
     "Multiple Triggers:  A channel records more than one rising edge during a valid event.  Each "
     "additional rising edge beyond the first will be counted with or without any falling edges.  "
     "The latest rising trigger replaces all previous data for this channel this event."},
    {kStatisticsForm, "txtTrig", 5, 5, "Normal Triggers: All triggers without the above problems."},
    {kStatisticsForm, "txtAvgTrig", -1, -1,
     " Avg Triggers/event: This is the Total Triggers divided by the Valid Events"},
    {kStatisticsForm, "txtTrig", 6, 9,
     "Ch n Trigger: A channel is counted as triggered if either a rising edge or a falling edge "
     "was triggered at least once during an event.  At most, one trigger per channel per event can "
     "be counted this way.  Only Valid Data Lines and Valid Events are included in this. "},
    {kStatisticsForm, "txtTrig", 10, 10,
     "Total: This is the sum of all 4 Ch n Trigger counts.  It should equal the Triggers Total "
     "count."},
    {kStatisticsForm, "txtDifferencePC", 1, 4,
     "% Difference: This is the percentage difference between the Ch n Trigger and the Avg.  It "
     "should indicate any channels that are operating significantly \"hotter\" or \"colder\" than "
     "the others. "},
    {kStatisticsForm, "txtTrigAvg", -1, -1, "Avg: Total / 4"},
    {kStatisticsForm, "Label7", -1, -1, "Efficiency Studies:  "},
    {kStatisticsForm, "txt3Event", 1, 4,
     "Events: Count of events for which Ch n was the only one of four channels that did NOT "
     "trigger."},
    {kStatisticsForm, "txt3EventTotal", -1, -1,
     "Total: Sum of each of the 4 missing counter-Events above."},
    {kStatisticsForm, "txtEffPC", 1, 4,
     "% Eff: This is the percentage difference between the Total missing-counter events and the "
     "Events count for each channel."},
    {kStatisticsForm, "cmdPrintWindow", -1, -1,
     "Print: This sends a copy of the form to the default windows printer."},
    {kStatisticsForm, "cmdClose", -1, -1,
     "Close:  This button will close the FileStats form and return to the Processing form."},
    {kProcessingForm, "txtInputFile", -1, -1,
     "Input Filename: This is the path and filename chosen for input on the Selectfile Form"},
    {kProcessingForm, "cmdReview", -1, -1, "Review: This command button opens the DataReview Form"},
    {kProcessingForm, "chkStatistics", -1, -1,
     "Statistical Analysis: This checkbox selects that the FileStats Form will be displayed after "
     "processing the file."},
    {kProcessingForm, "chkEvent", -1, -1,
     "Event-Trigger Data: This checkbox selects that an output file will be generated.  This file "
     "will contain a record for every valid event in the input file.  Each record will contain "
     "decoded trigger information."},
    {kProcessingForm, "chkEventsCsv", -1, -1,
     "Events CSV: writes the same events as the Event-Trigger file as a CSV file for a "
     "spreadsheet or a script: each event's UTC time, its seconds since the run began, its fold, "
     "and each channel's rising time and pulse width in ns."},
    {kProcessingForm, "chkLifetime", -1, -1,
     "Lifetime Data: This checkbox selects that an output file will be generated.  This file will "
     "contain a record for every pair of channel triggers that occur within the range specified by "
     "the Lifetime Limits as long as they also appear within the same event."},
    {kProcessingForm, "txtMinimumLifetime", -1, -1,
     "Lifetime Limits: These two input fields specify the minimum and maximum times in nanoseconds "
     "between two triggers that are to be considered as a Muon Lifetime event.  Note that the "
     "maximum time must be less than the gate window."},
    {kProcessingForm, "txtMaximumLifetime", -1, -1,
     "Lifetime Limits: These two input fields specify the minimum and maximum times in nanoseconds "
     "between two triggers that are to be considered as a Muon Lifetime event.  Note that the "
     "maximum time must be less than the gate window."},
    {kProcessingForm, "cmdProcess", -1, -1,
     "Process:  This command causes any selected output files to opened, the entire input file to "
     "be read, all counts and statistics accumulated, all output records generated, and opens the "
     "FileStats form if selected.  Progress is reported by the Progress Bar as well as Records "
     "Read."},
    {kProcessingForm, "cmdExit", -1, -1,
     "Exit: This closes all files and ends the entire program."},
    {kProcessingForm, "cmdOpenAnother", -1, -1,
     "Open Another Log: This closes this log and its windows and goes back to the file list, in "
     "the log's folder, to choose the next one."},
    {kProcessingForm, "ProgressBar1", -1, -1,
     "Progress Bar:  This reports the progress of the file processing as a fraction of the input "
     "file that has been read."},
    {kProcessingForm, "txtEventsFile", -1, -1,
     "Event Output Filename: This is the path and filename for the Event-Trigger output file."},
    {kProcessingForm, "txtLifetimesFile", -1, -1,
     "Lifetimes Output Filename: This is the path and filename for the Lifetime Output file."},
    {kStatisticsForm, "cmdPlots", -1, -1,
     "Show the lifetime fit, the event rate and the pulse widths of the run"},
    {kSelectionForm, "cmdCapture", -1, -1,
     "Capture from Board: Records the board's serial output into a new log while showing its "
     "figures live; the log can then be processed."},
    {kSelectionForm, "cmdRunsSelected", -1, -1,
     "Process Selected as Runs: Processes the logs picked in the file list (Ctrl+click or "
     "Shift+click, Ctrl+Space or Shift+arrows) as runs of one measurement, side by side, and "
     "shows them together in the Runs window."},
    {kSelectionForm, "cmdRunsFolder", -1, -1,
     "Whole Folder as Runs: Processes every file the list shows (the search criteria apply) as "
     "runs of one measurement and shows them together in the Runs window."},
    {kRunsForm, "cmdCancel", -1, -1,
     "Cancel: Stops every worker. The runs that finished are kept and combined; the window "
     "names those that are not complete."},
    {kRunsForm, "cmdClose", -1, -1,
     "Close: Closes this window and goes back to the file selection."},
    {kRunsForm, "chkEachEvents", -1, -1,
     "Writes each run's events file, RUN.events.txt for the log RUN.txt."},
    {kRunsForm, "chkEachLifetimes", -1, -1,
     "Writes each run's lifetimes file, RUN.lifetimes.txt for the log RUN.txt."},
    {kRunsForm, "txtEachDir", -1, -1,
     "The existing folder that takes each run's files instead of the logs' folders."},
    {kRunsForm, "cmdEachDir", -1, -1, "Choose: Picks the folder for each run's files."},
    {kRunsForm, "cmdWriteEach", -1, -1,
     "Write Each Run's Files: Reads the logs again and writes the files ticked; files that "
     "exist are replaced only when you agree."},
    {kSelectionForm, "cmdExit", -1, -1,
     "Exit: This ends the whole program. To leave the choice of an output file without "
     "ending the program, close this window."},
    {kStatisticsForm, "cmdQuality", -1, -1,
     "Quality: What is wrong with the log (a missing gate, a GPS without a fix, time "
     "glitches, spliced lines...), where it first shows, what to do, and the corrections "
     "applied."},
    {kQualityForm, "tblFindings", -1, -1,
     "Each finding: its code, how many lines or events it concerns, the first line where it "
     "shows, and what to do."},
    {kQualityForm, "cmdClose", -1, -1, "Close: Closes this window."},
    {kProcessingForm, "txtDefaultGate", -1, -1,
     "Gate window (ns) when the log sets none: Used while the log has set no gate (no \"Gate "
     "Width\" line and no DC reply), so that continuation lines are kept. Empty or 0: none, "
     "as the log says."},
    {kProcessingForm, "chkAcceptUnlockedGps", -1, -1,
     "Data lines with GPS status \"V\" (no fix) count as good, so that coincidences, widths "
     "and lifetimes survive a run without a fix. Times are then only as good as the board's "
     "clock."},
    {kProcessingForm, "chkFixTime", -1, -1,
     "Corrects an event's time where the 1PPS count changed before the time string, and where "
     "the date rolled over before the time at midnight."},
    {kProcessingForm, "txtClockHz", -1, -1,
     "Board clock (Hz): The clock that times events, pulse widths and lifetimes. Empty: the "
     "25 MHz of current boards. \"auto\": the clock the log's \"CPLD freq:\" reply gives, or "
     "else the one its 1PPS counts measure (an older board runs at 41666661 Hz)."},
    {kProcessingForm, "chkOldBoard", -1, -1,
     "Reads a log of the older board series: timing status 2 means that more of the event "
     "follows, \">\" prompts before data lines are dropped, and the gate is read from the "
     "register writes (@0002, @0003). The clock is then auto unless a board clock is given."},
    {kPlotsForm, "cmdFit", -1, -1, "Fit the lifetime again with these settings"},
    {kPlotsForm, "cmdSavePlot", -1, -1, "Save the plot shown as a PNG image or a PDF document"},
    {kPlotsForm, "cmdSaveData", -1, -1, "Save the numbers of the plot shown as a CSV file"},
    {kPlotsForm, "cmdSaveOffsets", -1, -1,
     "Save the channel offsets measured from this run, to apply to another run"},
    {kPlotsForm, "cmdApplyOffsets", -1, -1,
     "Take saved channel offsets off the rising edges and work out the time of flight again"},
};

// True when the name is equal and first <= index <= last. The window is left to the caller,
// because a window-less row must match in any window. For example, the row txtTrig 6..9 matches
// index 7 but not 5 or 10, and the row txtLine 0..0 matches only index 0.
bool Matches(const ToolTipText& tip, const QString& name, int index) {
    // Wraps the row's name in QLatin1String, so names must stay within Latin-1 for the comparison
    // to see them as written.
    return name == QLatin1String(tip.name) && index >= tip.first && index <= tip.last;
}

}  // namespace

// Gets the text by one pass over the table. A row of the asked window wins over a shared row
// wherever either stands. Windows are compared by the content of their strings with strcmp, not by
// pointer, so any equal string selects the same rows. Example: txtElapsedSeconds, index -1, in the
// statistics window. The review window's row matches by name but is skipped because its window
// differs, and the statistics row is returned. txtChEnable with index 3 has only a shared row, so
// any window gets that text. A name with no row at all gives an empty QString.
QString ToolTip(const char* form, const QString& name, int index) {
    // The first window-less row that matched. It is kept only in case no row of the asked window
    // turns up later in the table.
    const ToolTipText* shared = nullptr;
    // Rows are checked in table order. Among rows for the same window, name and element, the
    // earlier one is returned and any later one is never reached.
    for (const ToolTipText& tip : kToolTips) {
        // A different name, or an index outside the row's range, rules the row out before its
        // window is looked at.
        if (!Matches(tip, name, index))
            continue;
        // A window-less row never ends the search, because a later row for this very window must
        // still take precedence. Only the first such row is kept, so later shared rows for the
        // same element are ignored.
        if (tip.form == nullptr)
            shared = shared != nullptr ? shared : &tip;
        else if (std::strcmp(tip.form, form) == 0)
            return QString::fromUtf8(tip.text);
    }
    // Reached only when no row of the asked window matched. Returns the first shared row's text,
    // or a null QString when no row matched at all.
    return shared != nullptr ? QString::fromUtf8(shared->text) : QString();
}

}  // namespace velk
