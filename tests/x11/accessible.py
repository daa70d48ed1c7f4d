#!/usr/bin/python3
"""What a screen reader finds of the program through AT-SPI (test_accessibility.sh).

  accessible.py expect PID SPEC...
      waits (up to 20 s) until the program with that process id shows an object
      for each SPEC, "role|name" or "role|name|description", with "+checked" or
      "-checked" after the role for the state; prints what is missing and fails
      if any stays missing
  accessible.py within PID ROLE NAME SPEC...
      the same, among the descendants of the object of that role and name
"""

import sys
import time

import pyatspi


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def descendants(node, depth=0):
    if node is None or depth > 20:
        return
    yield node
    for child in node:
        yield from descendants(child, depth + 1)


def matches(node, pattern):
    parts = pattern.split('|')
    role, name = parts[0], parts[1]
    checked = None
    if role.endswith('+checked') or role.endswith('-checked'):
        checked = role[-8] == '+'
        role = role[:-8]
    try:
        if node.getRoleName() != role or node.name != name:
            return False
        if len(parts) > 2 and node.description != parts[2]:
            return False
        if checked is not None and node.getState().contains(pyatspi.STATE_CHECKED) != checked:
            return False
    except Exception:
        return False
    return True


def missing(root, wanted):
    nodes = list(descendants(root))
    return [pattern for pattern in wanted if not any(matches(node, pattern) for node in nodes)]


def scope(pid, role, name):
    app = application(pid)
    if app is None:
        return None
    for node in descendants(app):
        if matches(node, role + '|' + name):
            return node
    return None


def main(argv):
    command, pid = argv[1], int(argv[2])
    if command == 'expect':
        wanted = argv[3:]
        find_root = lambda: application(pid)
    elif command == 'within':
        wanted = argv[5:]
        find_root = lambda: scope(pid, argv[3], argv[4])
    else:
        sys.exit('unknown command ' + command)
    deadline = time.monotonic() + 20
    while True:
        root = find_root()
        left = missing(root, wanted) if root is not None else wanted
        if not left:
            return
        if time.monotonic() > deadline:
            print('missing: ' + '; '.join(left))
            shown = root if root is not None else application(pid)
            if shown is not None:
                for node in descendants(shown):
                    try:
                        print('  found: %s|%s|%s' % (node.getRoleName(), node.name, node.description))
                    except Exception:
                        pass
            sys.exit(1)
        time.sleep(0.2)


if __name__ == '__main__':
    main(sys.argv)
