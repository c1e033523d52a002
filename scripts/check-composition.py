#!/usr/bin/env python3
"""Finds the parts of the program that only tests connect.

A controller that takes a service, a lookup, a view or a callback through a setter or a public function
member is silently without it when nothing of the program's own code sets it. This check reads the headers of
client/, common/ and launcher/ and lists:
  - setters (set..., static or virtual too) whose arguments are pointers, smart pointers, function objects or
    references to services, lookups, providers, factories, controllers, views, models and the like, that no
    code outside tests/ calls;
  - public std::function members that no code outside tests/ assigns;
  - pointer and function members of the composition's records (structs named ...Parts, ...Pages,
    ...Factories) that no code outside tests/ assigns.
Uses are found by name, so a name shared by two classes counts for both: the check can miss a part left out,
never report a connected one.

What is left on purpose (a test clock, a hook with a working default) is listed with its reason in
scripts/composition-unset.txt, one line each: name, a tab, the header's path, a tab, the reason. A listed entry
that the program now connects, or whose declaration is gone, is reported too, so the list stays true.

  check-composition.py ROOT        exit 1 and a line per finding when anything is unconnected
  check-composition.py --self-test the check finds an unconnected setter and callback in a small tree
"""
import os
import re
import sys
import tempfile

SOURCE_FOLDERS = ("client", "common", "launcher")
ALLOWLIST = os.path.join("scripts", "composition-unset.txt")

SETTER = re.compile(r"^\s*(?:(?:virtual|static)\s+)?(?:void|bool)\s+(set[A-Z]\w*)\s*\(([^;{]*)\)", re.M)
CALLBACK = re.compile(r"^\s*std::function<.*>\s+(\w+)\s*(?:;|=\s*nullptr\s*;|\{\s*\}\s*;)", re.M)
RECORD = re.compile(r"^struct\s+(\w*(?:Parts|Pages|Factories))\s*\{(.*?)^\};", re.M | re.S)
RECORD_MEMBER = re.compile(
    r"^\s*(?:std::function<.*>|std::(?:shared|unique|weak)_ptr<.*>|[\w:<>]+\s*\*)\s*(\w+)\s*(?:=\s*nullptr\s*)?;", re.M)
PART_ARGUMENT = re.compile(
    r"std::function|shared_ptr|unique_ptr|weak_ptr|\*|"
    r"\b(?:I[A-Z]\w*|\w*(?:Service|Provider|Lookup|Factory|Ctrl|Controller|View|Model|Handler|Sink|Source|"
    r"Requester|Cache|Client))\s*&")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)
    return re.sub(r"//[^\n]*", "", text)


def read_tree(root):
    texts = {}
    for folder in SOURCE_FOLDERS:
        for path, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                if name.endswith((".h", ".cpp")):
                    full = os.path.join(path, name)
                    with open(full, encoding="utf-8", errors="replace") as f:
                        texts[os.path.relpath(full, root)] = strip_comments(f.read())
    return texts


def declarations(texts):
    """(kind, name, header, line) of every part a program's code should connect."""
    found = []
    for path, text in sorted(texts.items()):
        if not path.endswith(".h"):
            continue

        def line_of(position):
            return text.count("\n", 0, position) + 1

        for match in SETTER.finditer(text):
            # An override is called by its framework (Qt calls a delegate's setEditorData), never by us.
            after = text[match.end():match.end() + 40]
            if PART_ARGUMENT.search(match.group(2)) and not re.match(r"\s*const\s+override|\s*override", after):
                found.append(("setter", match.group(1), path, line_of(match.start())))
        for match in CALLBACK.finditer(text):
            found.append(("callback", match.group(1), path, line_of(match.start())))
        for record in RECORD.finditer(text):
            for member in RECORD_MEMBER.finditer(record.group(2)):
                if not any(d[1] == member.group(1) and d[2] == path for d in found):
                    found.append(("member:" + record.group(1), member.group(1), path,
                                  line_of(record.start(2) + member.start())))
    return found


def program_lines(program, name):
    return (line for line in program if name in line)


def connected(kind, name, program, texts):
    if kind.startswith("member:"):
        # A record's member is set where the record is used: an assignment to a member of that name in a
        # file of the program that names the record.
        record = kind.split(":", 1)[1]
        pattern = r"(?:\.|->)\s*" + name + r"\s*=(?!=)(?!\s*nullptr\s*;)"
        return any(record in text and re.search(pattern, text) for text in texts.values())
    if kind == "setter":
        # A member call, a member pointer or a call from inside the class.
        pattern = r"(?:\.|->)\s*" + name + r"\s*\(|&[\w:]+::" + name + r"\b|^\s*" + name + r"\s*\(|\breturn\s+" + name + r"\s*\("
        if any(re.search(pattern, line) for line in program_lines(program, name)):
            return True
        # A static setter called by its class's name at the start of a statement (a definition has its
        # return type before the name).
        return any(re.match(r"\s*[\w:]+::$", line[: match.start()]) for line in program_lines(program, name)
                   for match in [re.search(r"\b" + name + r"\s*\(", line)] if match)
    else:
        # An assignment, or a constructor's member initialiser (": name(" or ", name{").
        pattern = r"\b" + name + r"\s*=(?!=)(?!\s*nullptr\s*;)|[:,]\s*" + name + r"\s*[({](?!\s*[)}])"
    return any(re.search(pattern, line) for line in program_lines(program, name))


def read_allowlist(root):
    entries = {}
    path = os.path.join(root, ALLOWLIST)
    if not os.path.exists(path):
        return entries, []
    problems = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 3 or not fields[2].strip():
                problems.append(f"{ALLOWLIST}:{number}: expected name, header and reason separated by tabs")
                continue
            entries[(fields[0], fields[1])] = fields[2]
    return entries, problems


def check(root):
    texts = read_tree(root)
    # One line a statement's start: a call split after its object ("object\n    .setX(") is joined first.
    program = re.sub(r"\n\s*(?=\.|->)", "", "\n".join(texts.values())).splitlines()
    allowed, problems = read_allowlist(root)
    seen = set()
    for kind, name, header, line in declarations(texts):
        key = (name, header)
        seen.add(key)
        if connected(kind, name, program, texts):
            if key in allowed:
                problems.append(f"{header}:{line}: {name} is connected now; remove it from {ALLOWLIST}")
            continue
        if key not in allowed:
            problems.append(f"{header}:{line}: {kind.split(':')[0]} {name} is set by no code of the program (only tests, "
                            f"or nothing): connect it, or list it with its reason in {ALLOWLIST}")
    for key in sorted(set(allowed) - seen):
        problems.append(f"{ALLOWLIST}: {key[0]} of {key[1]} is declared no more; remove it")
    return problems


def self_test():
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "client", "area"))
        os.makedirs(os.path.join(root, "scripts"))
        with open(os.path.join(root, "client", "area", "thing.h"), "w") as f:
            f.write("struct ThingParts {\n    std::function<int()> maker;\n    Other* other = nullptr;\n};\n"
                    "class Thing {\npublic:\n    void setLookup(const ILookup* lookup);\n"
                    "    void setWired(std::shared_ptr<IService> service);\n"
                    "    static void setShared(IService* service);\n    bool setReturned(IService* service);\n"
                    "    void setEditorData(IView* view) const override;\n"
                    "    // setLookup(nullptr) in a comment is no call\n"
                    "    std::function<void()> onDone;\n    std::function<void()> onWired;\n};\n")
        with open(os.path.join(root, "client", "area", "thing.cpp"), "w") as f:
            f.write('void wire(Thing& t, ThingParts& p) {\n    t.setWired(nullptr);\n    t.onWired = [] {};\n'
                    '    p.maker = [] { return 1; };\n    const char* text = "t.setLookup(x)";\n'
                    '    Thing::setShared(nullptr);\n}\nbool Thing::other() { return setReturned(nullptr); }\n')
        found = check(root)
        expected = ["setter setLookup", "callback onDone", "member other"]
        missing = [e for e in expected if not any(e in line for line in found)]
        wrong = [line for line in found
                 if any(name in line for name in ("setWired", "onWired", " maker ", "setShared", "setReturned",
                                                  "setEditorData"))]
        if missing or wrong or len(found) != 3:
            print("self-test failed:", found)
            return 1
        with open(os.path.join(root, ALLOWLIST), "w") as f:
            f.write("onDone\tclient/area/thing.h\ta test hook\nonWired\tclient/area/thing.h\tstale\n")
        found = check(root)
        if len(found) != 3 or not any("onWired is connected now" in line for line in found):
            print("self-test of the list failed:", found)
            return 1
    print("self-test passed")
    return 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    problems = check(argv[1])
    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} parts of the program are connected only by tests or not at all")
        return 1
    print("every part is connected by the program's own code")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
