"""The command line the checks over the source tree share: `--self-test`, or the tree's root and one line a
finding, then what they come to."""


def run(argv, usage, check, self_test, found, clean):
    """found is a format of the findings' count ("{count} ..."), clean the line when there are none."""
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2:
        print(usage)
        return 2
    problems = check(argv[1])
    for line in problems:
        print(line)
    if problems:
        print(found.format(count=len(problems)))
        return 1
    print(clean)
    return 0
