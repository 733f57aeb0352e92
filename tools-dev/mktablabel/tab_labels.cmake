# The labels of the toolbar's four tabs, in tab order: tab 1 collapses the toolbar, tab 2
# holds the layout tools, tab 3 the commands on the whole design, tab 4 the user's own tools.
# mktablabel writes them into TABLABEL.DB; the reader's tests expect exactly this list.
set(VTB_TAB_LABELS Hide Layout Design Tools)
