"""The cases CTest lists in a build tree, each with what running it takes and its bound."""
import json
import re
import subprocess


def cases(build, config=None, regex=None, label=None):
    """Each case of the tree at BUILD (of CONFIG, when given) whose name matches REGEX and whose
    program (its label) matches LABEL: its name, command, environment, bound in seconds, working
    folder and program."""
    command = ["ctest", "--show-only=json-v1"] + (["-C", config] if config else [])
    listed = json.loads(subprocess.run(command, cwd=build, check=True, capture_output=True, text=True).stdout)
    for test in listed["tests"]:
        if regex and not re.search(regex, test["name"]):
            continue
        if "command" not in test:  # not in this configuration
            continue
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        if label and not any(re.search(label, value) for value in properties.get("LABELS", [])):
            continue
        yield {
            "name": test["name"],
            "command": test["command"],
            "environment": properties.get("ENVIRONMENT", []),
            "timeout": float(properties.get("TIMEOUT", 1500)),
            "folder": properties.get("WORKING_DIRECTORY", build),
            "program": (properties.get("LABELS") or ["?"])[0],
        }
