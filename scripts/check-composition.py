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
A use counts for the class it reaches: the type of the object it is called on or assigned through (a
variable, member, parameter or accessor declared in the file or a header the file includes, over the
classes' bases), the file's own class for a call without object, and only a declaration the file includes
for an object of a type the check cannot tell (auto) - where two such declarations share the name, the use
counts for neither. A reset (nullptr, {}, an empty function) is no connection.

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

import tree_check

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
    # Strings emptied, but for the included headers' names.
    text = re.sub(r'^(\s*#\s*include\s+"[^"\n]*")|"(?:\\.|[^"\\\n])*"',
                  lambda m: m.group(1) or '""', text, flags=re.M)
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


CLASS_HEAD = re.compile(r"\b(?:class|struct)\s+([A-Za-z_]\w*)\s*(?:final\s*)?(:[^;{]*)?\{")
# "using Name = Other;" and "typedef Other Name;": a type known by a second name.
ALIAS = re.compile(r"\busing\s+([A-Za-z_]\w*)\s*=\s*(?:typename\s+)?(?:[\w]+::)*([A-Za-z_]\w*)\s*[;<]|"
                   r"\btypedef\s+(?:struct\s+|class\s+)?(?:[\w]+::)*([A-Za-z_]\w*)\s*[*&]?\s*([A-Za-z_]\w*)\s*;")
BASE = re.compile(r"(?:public|protected|private|virtual|\s|,|:)+(?:[\w]+::)*([A-Za-z_]\w*)\s*(?:<[^,{]*>)?")


def class_spans(text):
    """(name, bases, first, last) of every class or struct body in the text, inner ones after outer ones."""
    spans = []
    for match in CLASS_HEAD.finditer(text):
        depth = 0
        for end in range(match.end() - 1, len(text)):
            if text[end] == "{":
                depth += 1
            elif text[end] == "}":
                depth -= 1
                if depth == 0:
                    break
        bases = [b.group(1) for b in BASE.finditer(match.group(2) or "")] if match.group(2) else []
        spans.append((match.group(1), [b for b in bases if b not in ("public", "protected", "private", "virtual")],
                      match.end(), end))
    return spans


def class_at(spans, position):
    """The innermost class whose body holds the position, or None."""
    inside = [span for span in spans if span[2] <= position <= span[3]]
    return min(inside, key=lambda span: span[3] - span[2])[0] if inside else None


def read_forms(root):
    """The widgets of every Designer form by the generated header's name: {"ui_x.h": {name: {class}}}."""
    forms = {}
    for folder in SOURCE_FOLDERS:
        for path, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                if name.endswith(".ui"):
                    with open(os.path.join(path, name), encoding="utf-8", errors="replace") as f:
                        widgets = re.findall(r'<widget\s+class="(\w+)"\s+name="(\w+)"', f.read())
                    typed = forms.setdefault("ui_" + name[:-3] + ".h", {})
                    for kind, widget in widgets:
                        typed.setdefault(widget, set()).add(kind)
    return forms


def declarations(texts):
    """(kind, name, header, line, class or None) of every part a program's code should connect."""
    found = []
    for path, text in sorted(texts.items()):
        if not path.endswith(".h"):
            continue
        spans = class_spans(text)

        def line_of(position):
            return text.count("\n", 0, position) + 1

        for match in SETTER.finditer(text):
            # An override is called by its framework (Qt calls a delegate's setEditorData), never by us.
            after = text[match.end():match.end() + 40]
            if PART_ARGUMENT.search(match.group(2)) and not re.match(r"\s*const\s+override|\s*override", after):
                found.append(("setter", match.group(1), path, line_of(match.start()), class_at(spans, match.start())))
        for match in CALLBACK.finditer(text):
            found.append(("callback", match.group(1), path, line_of(match.start()), class_at(spans, match.start())))
        for record in RECORD.finditer(text):
            for member in RECORD_MEMBER.finditer(record.group(2)):
                if not any(d[1] == member.group(1) and d[2] == path for d in found):
                    found.append(("member:" + record.group(1), member.group(1), path,
                                  line_of(record.start(2) + member.start()), record.group(1)))
    return found


INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
WORD = re.compile(r"[A-Za-z_]\w*")
# A declaration of a name with its type: "Type name", "Type* name", "Type& name", "ptr<Type> name", "Type* name()".
TYPED_NAME = re.compile(r"\b([A-Za-z_]\w*)\s*[*&]*\s*>*\s*(?:const\s*)?[*&]*\s+([A-Za-z_]\w*)\s*(?=[;=,)\[{]|\(\s*\))")
# "auto x = std::make_unique<Type>(", "auto* x = new Type", "auto* x = dynamic_cast<Type*>(".
MADE_NAME = re.compile(r"\bauto\s*[*&]*\s*([A-Za-z_]\w*)\s*=\s*(?:std::make_(?:unique|shared)<|new\s+|"
                       r"(?:dynamic|static|qobject)_cast<)\s*(?:[\w]+::)*([A-Za-z_]\w*)")
# What an argument or an assigned value is when it resets a part rather than connects it.
RESET = re.compile(r"\s*(?:nullptr|NULL|0|\{\s*\}|std::function<.*>\s*(?:\(\s*\)|\{\s*\}))\s*$", re.S)


# A member function's definition at the start of a line: "Type Class::name(" or "Class::Class(".
OWN_DEFINITION = re.compile(r"^(?:[\w:<>,]+[\s*&]+)*([A-Za-z_]\w*)::~?[A-Za-z_]\w*\s*\(", re.M)


class Program:
    """The program's files (tests excluded), their includes, classes and the typed names they declare."""

    def __init__(self, texts, forms=None):
        self.texts = texts
        # The files that hold each name as a word: a name's uses are looked for in those only.
        self.files_of_word = {}
        for path, text in texts.items():
            for word in set(WORD.findall(text)):
                self.files_of_word.setdefault(word, []).append(path)
        self.uses_memo = {}
        forms = forms or {}
        self.includes = {path: [i for i in INCLUDE.findall(text) if i in texts or i in forms]
                         for path, text in texts.items()}
        self.reach_memo = {}
        self.bases = {}
        self.spans = {}
        for path, text in texts.items():
            self.spans[path] = class_spans(text)
            for name, bases, _, _ in self.spans[path]:
                self.bases.setdefault(name, set()).update(bases)
        # A second name of a class stands for it: counted as deriving from it.
        for text in texts.values():
            for match in ALIAS.finditer(text):
                name, other = (match.group(1), match.group(2)) if match.group(1) else (match.group(4), match.group(3))
                if name != other:
                    self.bases.setdefault(name, set()).add(other)
        self.typed = {}
        for path, text in texts.items():
            names = {}
            for match in TYPED_NAME.finditer(text):
                names.setdefault(match.group(2), set()).add(match.group(1))
            for match in MADE_NAME.finditer(text):
                names.setdefault(match.group(1), set()).add(match.group(2))
            self.typed[path] = names
        # A form's widgets are members of the generated class the including file holds.
        self.typed.update(forms)

    def reach(self, path):
        """The file, its own header and every file they include, directly or over others."""
        if path not in self.reach_memo:
            seen = set()
            todo = [path]
            if path.endswith(".cpp") and path[:-4] + ".h" in self.texts:
                todo.append(path[:-4] + ".h")
            while todo:
                current = todo.pop()
                if current not in seen:
                    seen.add(current)
                    todo.extend(self.includes.get(current, []))
            self.reach_memo[path] = seen
        return self.reach_memo[path]

    def ancestors(self, name):
        """The class and every class it derives from."""
        seen = set()
        todo = [name]
        while todo:
            current = todo.pop()
            if current not in seen:
                seen.add(current)
                todo.extend(self.bases.get(current, ()))
        return seen

    def types_of(self, path, name):
        """The known classes the name is declared with in the file or what it includes."""
        found = set()
        for other in self.reach(path):
            found |= self.typed[other].get(name, set())
        return {t for t in found if t in self.bases}

    def own_classes(self, path, position):
        """The classes code without an object at the position runs in: the class whose body holds it in a
        header, or those whose members the file defines."""
        inner = class_at(self.spans[path], position)
        if inner:
            return {inner}
        return set(OWN_DEFINITION.findall(self.texts[path])) & set(self.bases)


def receiver_name(text, end):
    """The name of the object a member access ending at end is made on: the last name of "a.b->c()" or "x[i]"."""
    position = end
    while True:
        while position > 0 and text[position - 1].isspace():
            position -= 1
        if position > 0 and text[position - 1] in ")]":
            closing = text[position - 1]
            opening = "(" if closing == ")" else "["
            depth = 0
            while position > 0:
                position -= 1
                depth += text[position] == closing
                depth -= text[position] == opening
                if depth == 0:
                    break
            continue
        break
    match = re.search(r"([A-Za-z_]\w*)\s*$", text[:position])
    return match.group(1) if match else None


# A typed look-up's call ending the receiver: "pages_->get<ISetupPosCtrl>()", the type it hands out.
TYPED_LOOKUP = re.compile(r"\b(?:get|page)\s*<\s*(?:[\w]+::)*([A-Za-z_]\w*)\s*>\s*$")


def receiver_lookup_type(text, end):
    """The type a typed look-up the member access ending at end is made on hands out; None for any other."""
    position = end
    while position > 0 and text[position - 1].isspace():
        position -= 1
    if position == 0 or text[position - 1] != ")":
        return None
    depth = 0
    while position > 0:
        position -= 1
        depth += text[position] == ")"
        depth -= text[position] == "("
        if depth == 0:
            break
    match = TYPED_LOOKUP.search(text[:position])
    return match.group(1) if match else None


def argument_text(text, start):
    """The text between the parenthesis at start and its partner."""
    depth = 0
    for position in range(start, len(text)):
        depth += text[position] == "("
        depth -= text[position] == ")"
        if depth == 0:
            return text[start + 1:position]
    return text[start + 1:]


def assigned_text(text, start):
    """The value of an assignment from start to the end of its statement."""
    depth = 0
    for position in range(start, len(text)):
        depth += text[position] in "([{"
        depth -= text[position] in ")]}"
        if depth < 0 or (depth == 0 and text[position] == ";"):
            return text[start:position]
    return text[start:]


def uses(kind, name, program):
    """(path, classes or None) of every connecting use of the name: None for a use whose class is unknown."""
    if (kind, name) not in program.uses_memo:
        program.uses_memo[(kind, name)] = find_uses(kind, name, program)
    return program.uses_memo[(kind, name)]


def find_uses(kind, name, program):
    found = []
    if kind == "setter":
        # A call may name its template's arguments: "pages.setAt<ISetupPage>(tab, page)".
        access = re.compile(r"(\.|->)\s*" + name + r"\s*(?:<[\w:\s,*&]*>\s*)?\(|(?<![\w.>:])" + name + r"\s*\(|"
                            r"\b([A-Za-z_]\w*)::" + name + r"\b\s*(\()?|&[\w:]*::" + name + r"\b")
    else:
        access = re.compile(r"(\.|->)\s*" + name + r"\s*=(?!=)|(?<![\w.>:])" + name + r"\s*=(?!=)|"
                            r"[:,]\s*" + name + r"\s*[({](?!\s*[)}])")
    for path in program.files_of_word.get(name, []):
        text = program.texts[path]
        for match in access.finditer(text):
            token = match.group(0)
            if kind == "setter" and token.endswith("("):
                if RESET.match(argument_text(text, match.end() - 1)):
                    continue
                # A declaration or definition, not a call: a type or "::" just before the name.
                before = text[max(0, match.start() - 60):match.start()]
                if match.group(1) is None and match.group(2) is None and re.search(r"[\w*&>]\s+$", before) and \
                        not re.search(r"\b(?:return|else|do)\s+$", before):
                    continue
            if kind != "setter" and "=" in token and RESET.match(assigned_text(text, match.end())):
                continue
            if match.group(1):
                receiver = receiver_name(text, match.start())
                looked_up = receiver_lookup_type(text, match.start())
                if looked_up:
                    found.append((path, {looked_up}))
                elif receiver == "this":
                    found.append((path, program.own_classes(path, match.start())))
                elif receiver:
                    types = program.types_of(path, receiver)
                    found.append((path, types or None))
                else:
                    found.append((path, None))
            elif kind == "setter" and match.group(2):
                if match.group(3) is None and not token.startswith("&"):
                    # "Class::name" without a call is a definition's head or a member pointer's.
                    before = text[max(0, match.start() - 40):match.start()]
                    if not re.search(r"&\s*$", before):
                        continue
                # "Class::name(" at a statement's start is a static call; after a type it is a definition.
                before = text[max(0, match.start() - 60):match.start()]
                if re.search(r"[\w*&>]\s+$", before) and not re.search(r"\b(?:return|else|do)\s+$", before):
                    continue
                found.append((path, {match.group(2)}))
            elif token.startswith("&"):
                owner = re.match(r"&(?:[\w]+::)*(\w+)::", token)
                found.append((path, {owner.group(1)} if owner else None))
            else:
                found.append((path, program.own_classes(path, match.start()) or None))
    return found


def connected(kind, name, header, owner, program, declared):
    """Whether a use of the program's own code reaches this declaration of the name."""
    sharing = [d for d in declared.get(name, []) if d != (header, owner)]
    for path, classes in uses(kind, name, program):
        if owner is None:
            if header in program.reach(path):
                return True
            continue
        # Of the object's possible types, those that have a declaration of the name; a type without one is a
        # guess that missed (a reference member, a template's parameter), and tells nothing.
        owners = {o for _, o in declared.get(name, [])}
        classes = {c for c in classes or () if owners & program.ancestors(c)}
        if classes:
            if any(owner in program.ancestors(c) for c in classes):
                return True
            continue
        # An object of a type the check cannot tell (auto, a template's parameter, a reference member bound
        # elsewhere): counts when the name is declared once, or once in the file's reach.
        if not sharing or (header in program.reach(path) and
                           not any(other in program.reach(path) for other, _ in sharing)):
            return True
    return False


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
    program = Program(texts, read_forms(root))
    allowed, problems = read_allowlist(root)
    found = declarations(texts)
    declared = {}
    for _, name, header, _, owner in found:
        declared.setdefault(name, []).append((header, owner))
    # An entry names a header's declarations of the name (a header may declare it in two classes): it is
    # stale once all of them are connected.
    unconnected = {}
    first_line = {}
    for kind, name, header, line, owner in found:
        key = (name, header)
        first_line.setdefault(key, line)
        if connected(kind, name, header, owner, program, declared):
            unconnected.setdefault(key, [])
            continue
        unconnected.setdefault(key, []).append((kind, line))
    seen = set(unconnected)
    for key, left in unconnected.items():
        name, header = key
        if not left:
            if key in allowed:
                problems.append(f"{header}:{first_line[key]}: {name} is connected now; remove it from {ALLOWLIST}")
            continue
        if key not in allowed:
            for kind, line in left:
                problems.append(f"{header}:{line}: {kind.split(':')[0]} {name} is set by no code of the program (only "
                                f"tests, or nothing): connect it, or list it with its reason in {ALLOWLIST}")
    for key in sorted(set(allowed) - seen):
        problems.append(f"{ALLOWLIST}: {key[0]} of {key[1]} is declared no more; remove it")
    return problems


def self_test():
    with tempfile.TemporaryDirectory() as root:
        area = os.path.join(root, "client", "area")
        os.makedirs(area)
        os.makedirs(os.path.join(root, "scripts"))
        files = {
            "thing.h": "struct ThingParts {\n    std::function<int()> maker;\n    Other* other = nullptr;\n};\n"
                       "class Thing {\npublic:\n    void setLookup(const ILookup* lookup);\n"
                       "    void setWired(std::shared_ptr<IService> service);\n"
                       "    static void setShared(IService* service);\n    bool setReturned(IService* service);\n"
                       "    void setEditorData(IView* view) const override;\n"
                       "    void setNamesake(IService* service);\n    void setBased(IService* service);\n"
                       "    void setTyped(IService* service);\n    void setKept(IService* service);\n"
                       "    // setLookup(nullptr) in a comment is no call\n"
                       "    std::function<void()> onDone;\n    std::function<void()> onWired;\n"
                       "    std::function<void()> onCleared;\n};\n"
                       "class Derived : public Thing {\n};\n",
            # A class of its own with setter and callback names of Thing's.
            "other.h": "class Other {\npublic:\n    void setNamesake(IService* service);\n"
                       "    void setTyped(IService* service);\n"
                       "    std::function<void()> onDone;\n};\n",
            "thing.cpp": '#include "client/area/thing.h"\n#include "client/area/other.h"\n'
                         "void wire(Thing& t, Other& o, ThingParts& p, Derived& d, IService& s) {\n"
                         "    t.setWired(std::make_shared<Service>());\n    t.setLookup(nullptr);\n"
                         "    t.onWired = [] {};\n    t.onCleared = nullptr;\n    o.onDone = [] {};\n"
                         "    o.setNamesake(&s);\n    d.setBased(&s);\n    p.maker = [] { return 1; };\n"
                         "    pages.get<Other>()->setTyped(&s);\n    t.setKept<IService>(&s);\n"
                         '    const char* text = "t.setLookup(x)";\n    Thing::setShared(&s);\n}\n'
                         "bool Thing::other() { return setReturned(service_); }\n",
        }
        for name, text in files.items():
            with open(os.path.join(area, name), "w") as f:
                f.write(text)
        found = check(root)
        # Reset to null only, called on Other only, assigned on Other only, assigned null only, never set,
        # called on what a typed look-up hands out as Other only.
        expected = ["thing.h:7: setter setLookup", "setter setNamesake", "callback onDone", "callback onCleared",
                    "member other", "setter setTyped"]
        missing = [e for e in expected if not any(e in line for line in found)]
        wrong = [line for line in found
                 if "other.h" in line or any(name in line for name in (
                     "setWired", "onWired", " maker ", "setShared", "setReturned", "setEditorData", "setBased",
                     "setKept"))]
        if missing or wrong or len(found) != len(expected):
            print("self-test failed:", found)
            return 1
        with open(os.path.join(root, ALLOWLIST), "w") as f:
            f.write("onDone\tclient/area/thing.h\ta test hook\nonWired\tclient/area/thing.h\tstale\n")
        found = check(root)
        if len(found) != len(expected) or not any("onWired is connected now" in line for line in found):
            print("self-test of the list failed:", found)
            return 1
    print("self-test passed")
    return 0


def main(argv):
    return tree_check.run(argv, __doc__, check, self_test,
                          "{count} parts of the program are connected only by tests or not at all",
                          "every part is connected by the program's own code")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
