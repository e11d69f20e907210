# Prints the accessibility tree of the running application APPLICATION as a screen reader
# finds it over AT-SPI: one line an object, indented by its depth, with its role, its name,
# its description and its states of interest ("focusable", "focused"):
#
#   python3 atspi_tree.py APPLICATION [SECONDS]
#
# It waits up to SECONDS (default 20) for the application to show on the accessibility bus.
# Exit status 0; 2 when the application does not show; 3 when no accessibility bus answers.
import sys
import time

try:
    import pyatspi
except ImportError as error:
    print("pyatspi: %s" % error, file=sys.stderr)
    sys.exit(3)

application = sys.argv[1]
deadline = time.monotonic() + (float(sys.argv[2]) if len(sys.argv) > 2 else 20.0)


def find():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == application:
            return app
    return None


def show(node, depth):
    if node is None:
        return
    states = node.getState()
    marks = [name for name, state in (("focusable", pyatspi.STATE_FOCUSABLE),
                                      ("focused", pyatspi.STATE_FOCUSED))
             if states.contains(state)]
    line = "%s%s|%s|%s|%s" % ("  " * depth, node.getRoleName(), node.name or "",
                               node.description or "", ",".join(marks))
    print(line.replace("\n", " "))
    for i in range(node.childCount):
        show(node.getChildAtIndex(i), depth + 1)


try:
    app = find()
    while app is None and time.monotonic() < deadline:
        time.sleep(0.2)
        app = find()
except Exception as error:  # the bus or the registry does not answer
    print("accessibility bus: %s" % error, file=sys.stderr)
    sys.exit(3)
if app is None:
    print("%s is not on the accessibility bus" % application, file=sys.stderr)
    sys.exit(2)
show(app, 0)
