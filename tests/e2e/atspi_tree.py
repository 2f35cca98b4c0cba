"""Reads the program's accessible tree over the accessibility bus (AT-SPI), as a
screen reader does: from the desktop to the program's application node, then
down through the children. Each command asks again until what it waits for is
there, for at most a bound, and then prints the tree it saw.

  atspi_tree.py PID menu NAME ITEM...
                                    a menu of that name reached from the
                                    application holds these items, in this
                                    order (others may stand between them;
                                    separators aside)
  atspi_tree.py PID no-menu         no menu is reached from the application
  atspi_tree.py PID action ROLE NAME ACTION
                                    the control of that role and name offers
                                    the action; it is then carried out
  atspi_tree.py PID where ROLE NAME
                                    the middle of the showing control of
                                    that role and name on the screen, as
                                    "X Y", for a real click of the mouse
  atspi_tree.py PID text PATTERN [DESCRIPTION]
                                    a node's name matches the shell-style
                                    PATTERN (and its description is
                                    DESCRIPTION, when given)

Needs Debian's python3-pyatspi, run by the system's python3.
"""

import fnmatch
import sys
import time

import pyatspi

BOUND_SECONDS = 20
MENU_ROLES = {"menu", "popup menu"}


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    # What the library keeps of earlier answers may be out of date.
    desktop.clearCache()
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            app.clearCache()
            return app
    return None


def nodes(node):
    """The node and everything below it, the node first."""
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from nodes(child)


def describe(node, depth=0):
    states = [pyatspi.stateToString(s) for s in node.getState().getStates()]
    lines = ["  " * depth + f"{node.getRoleName()} {node.name!r} {' '.join(states)}"]
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            lines += describe(child, depth + 1)
    return lines


def items_of(menu):
    names = []
    for i in range(menu.childCount):
        item = menu.getChildAtIndex(i)
        if item is not None and item.getRoleName() != "separator":
            names.append(item.name)
    return names


def holds_in_order(names, wanted):
    rest = iter(names)
    return all(any(name == w for name in rest) for w in wanted)


def menus(app):
    return [node for node in nodes(app) if node.getRoleName() in MENU_ROLES]


def find_menu(app, name, *wanted):
    for menu in menus(app):
        if menu.name == name and holds_in_order(items_of(menu), wanted):
            return f"{menu.getRoleName()} {name!r} holding {items_of(menu)}"
    return None


def no_menu(app):
    return None if menus(app) else "no menu"


def do_action(app, role, name, action):
    for node in nodes(app):
        if node.getRoleName() != role or node.name != name:
            continue
        try:
            actions = node.queryAction()
        except NotImplementedError:
            return None
        for i in range(actions.nActions):
            if actions.getName(i) == action:
                actions.doAction(i)
                return f"{role} {name!r}: {action} done"
    return None


def where(app, role, name):
    for node in nodes(app):
        if node.getRoleName() != role or node.name != name:
            continue
        if not node.getState().contains(pyatspi.STATE_SHOWING):
            continue
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if box.width > 0 and box.height > 0:
            return f"{box.x + box.width // 2} {box.y + box.height // 2}"
    return None


def find_text(app, pattern, description=None):
    for node in nodes(app):
        if fnmatch.fnmatchcase(node.name or "", pattern) and (
            description is None or node.description == description
        ):
            return f"{node.getRoleName()} {node.name!r}"
    return None


def main(argv):
    pid, command, args = int(argv[1]), argv[2], argv[3:]
    check = {
        "menu": lambda app: find_menu(app, *args),
        "no-menu": no_menu,
        "action": lambda app: do_action(app, *args),
        "text": lambda app: find_text(app, *args),
        "where": lambda app: where(app, *args),
    }[command]
    deadline = time.monotonic() + BOUND_SECONDS
    app = None
    while True:
        try:
            app = application(pid)
            found = check(app) if app is not None else None
        except Exception as error:  # the tree changed while it was read
            found, last_error = None, error
        else:
            last_error = None
        if found:
            print(found)
            return 0
        if time.monotonic() > deadline:
            break
        time.sleep(0.1)
    print(f"atspi_tree.py {' '.join(argv[2:])}: not seen in {BOUND_SECONDS} s", file=sys.stderr)
    if last_error is not None:
        print(f"  last error: {last_error}", file=sys.stderr)
    if app is None:
        print(f"  no application of process {pid} on the bus", file=sys.stderr)
    else:
        try:
            print("\n".join(describe(app)), file=sys.stderr)
        except Exception as error:
            print(f"  the tree could not be read: {error}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
