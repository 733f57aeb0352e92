/*
 * Holds one session script as text: actions such as press, tab and select, with expect lines that
 * state what they should lead to. The steps share one state from top to bottom, so a line moved,
 * added or removed can break expectations further down; the move of the application window, for
 * one, shapes each later dock line. Answers to a dialog stand before the press that opens it, as
 * popup, answer, browse and type do.
 */
#include "app/demo.h"

namespace vantorix::app {

// The view points at a string literal, which lives as long as the program, so a caller may keep
// it. In a raw literal a backslash needs no escape, but a closing parenthesis followed at once by
// a double quote would end the text early.
std::string_view demoSession() {
  // Some numbers follow from others. On tab 1 the dock at 360 1195 is the window's corner 300 200
  // plus 60 and 995, and its width of 9880 is 120 less than the window's. okButton, 390 high in a
  // panel 1440 high, is centred at (1440 - 390) / 2 = 525.
  return R"(# The toolbar on a fresh desktop: it docks, follows the application window, keeps
# itself open through a change of directory, and works on a design form from tabs 2 and 3.
open-toolbar
expect toolbar open
expect tab 1
expect dock 60 995 11880 230
expect timer VANTORIX running
expect timer ZoomButton stopped
snapshot C:\DEMO\TAB1.PNG

# The application window moves; within 300 ms the toolbar is docked to it again.
app-window 300 200 10000 8000
wait 300
expect dock 360 1195 9880 230

# A change of the working directory does not close the toolbar.
host-menu MenuChangingWork
expect toolbar open

# A design form with three objects, two of them selected.
form "Form : ORDERS.FSL" design
object "Form : ORDERS.FSL" header at 100 100 3000 400
object "Form : ORDERS.FSL" total at 200 900 1200 390
object "Form : ORDERS.FSL" panel at 400 1600 4000 1440
object "Form : ORDERS.FSL" okButton in panel at 100 100 1200 390
select "Form : ORDERS.FSL" header total

# Tab 2: layout tools.
tab 2
expect tab 2
expect dock 360 800 9880 615
hover "Align Left"
expect status "Align Left"
press "Align Left"
expect sent menu 7205 to "Form : ORDERS.FSL"
press "Bring to Front"
expect sent menu 7203 to "Form : ORDERS.FSL"
select "Form : ORDERS.FSL" okButton
press "Center Vertically"
expect position "Form : ORDERS.FSL" okButton 100 525 1200 390
select "Form : ORDERS.FSL"
press "Center Horizontally"
expect dialog msgInfo "" "You must select an object to center"
leave
expect status ""
snapshot C:\DEMO\TAB2.PNG

# Tab 3: commands on the whole design, and the zoom.
menu "100 %" checked
tab 3
expect timer ZoomButton running
wait 1000
expect caption ZoomButton "100 %"
popup "200 %"
press ZoomButton
expect dialog popup "" *
expect sent menu 7304 to "Form : ORDERS.FSL"
expect caption ZoomButton "200 %"
press "Save Form/Report"
expect sent keys "%fs" to "Form : ORDERS.FSL"
compile-info 12 4 3
press "Compile Form"
expect sent keys "%rl" to "Form : ORDERS.FSL"
expect dialog msgInfo "Compile Information" *
menu "&Compile with Debug" checked
answer Yes
press "Deliver Form/Report"
expect dialog msgQuestion "" *
expect sent keys "%pc" to "Form : ORDERS.FSL"
expect sent keys "%rd" to "Form : ORDERS.FSL"
snapshot C:\DEMO\TAB3.PNG

# The about box: Info waits on it; the readme opens in Write, and OK closes the box.
press Info
expect window About open
expect opened form :VTB:VANTOABT
press "View Readme"
expect launched write C:\VANTORIX\readme.wri
expect window About open
press OK
expect window About closed

# Tab 4: a right-click binds a tool button to a form of the user's own; a press opens it.
alias WORK C:\WORK
file C:\WORK\CUSTOMER.FSL
tab 4
hover ToolButton1
expect status "Undefined tool button.  Right-click to define Form, Report or Script to Run"
browse WORK "" CUSTOMER.FSL "*.fsl"
type Customers
right-click ToolButton1
expect dialog fileBrowser Browse *
expect dialog view "Enter a label for this tool" ""
expect wrote Toolcount 1
expect wrote Toolfile1 :WORK:CUSTOMER.FSL
expect wrote Toollabel1 Customers
expect wrote Tooltype1 FORM
expect caption ToolButton1 Customers
expect color ToolButton1 DarkBlue
press ToolButton1
expect opened form :WORK:CUSTOMER.FSL
expect window CUSTOMER.FSL open
hover ToolButton2
hover ToolButton1
expect status "FORM : :WORK:CUSTOMER.FSL"
snapshot C:\DEMO\TAB4.PNG

# Tab 1 collapses it again; "Close" closes it with both timers stopped.
tab 1
expect dock 360 1195 9880 230
tab 3
press Close
expect toolbar closed
)";
}

}  // namespace vantorix::app
