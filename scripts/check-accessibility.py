"""What a screen reader finds in the scanner window, read through AT-SPI: the list, the progress
bar and each counter by its accessible name, and the end of the scan in the bar's description.
Run by scripts/check-accessibility.sh, which opens the window on a scan of a demo tree."""

import sys
import time

import pyatspi


def walk(node, depth=0):
    yield node
    if depth > 12:
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def find_window(deadline):
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name.lower() == "talmoro":
                return app
        time.sleep(0.2)
    sys.exit("the window never showed on the accessibility bus")


def named(app):
    return {(node.getRoleName(), node.name): node for node in walk(app)}


deadline = time.time() + 30
app = find_window(deadline)
failures = []
bar = None
while time.time() < deadline:
    nodes = named(app)
    bar = nodes.get(("progress bar", "Ход проверки"))
    if bar is not None and bar.description == "Проверка завершена":
        break
    time.sleep(0.2)
nodes = named(app)
expected = [
    ("table", "Результаты проверки"),
    ("progress bar", "Ход проверки"),
]
for role, name in expected:
    if (role, name) not in nodes:
        failures.append(f"no {role} named {name!r}")
if bar is None or bar.description != "Проверка завершена":
    failures.append("the end of the scan is not in the progress bar's description")
labels = [name for role, name in nodes if role == "label"]
for caption in ["Проверено:", "Инфицированных:", "Исцелено:", "Удалено:", "Время проверки:"]:
    if not any(name.startswith(caption + " ") and name[len(caption) + 1:].isdigit()
               for name in labels):
        failures.append(f"no counter read as {caption!r} with its number; labels: {labels}")
for failure in failures:
    print("check-accessibility:", failure, file=sys.stderr)
if not failures:
    print("check-accessibility: the list, the progress bar and the counters are named")
sys.exit(1 if failures else 0)
