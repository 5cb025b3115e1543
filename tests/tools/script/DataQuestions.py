"""Every question the sample asks a player ends in ？, as the quit question
does: a scan of the sample's scripts and stories (CP932) for a sentence that
closes on ますか, ですか or a plain question's か without the mark.

python3 DataQuestions.py DATA_FOLDER
"""
import os
import re
import sys

# A sentence-final question: a polite ending, or a plain verb's か closing a
# clause. "クリックか Enter" (an "or") and "追うか、" (mid-sentence) are
# neither: the か must follow a verb's ending and stand before the end of
# the words, a line break, a full stop or the close of a literal.
QUESTION = re.compile(r"(?:ます|です|[うくすつぬむるいよ])か(?=[。．\"<　 ]|$)")

# The scan itself, on lines that must and must not be taken for questions.
SELF_CHECK = [
    ('text = "撤退しますか"', True),
    ('text = "撤退しますか？"', False),
    ('"敗北：" + LossReason() + "。どうしますか"', True),
    ('" を作りますか<BR>"', True),
    ('" を開始しますか  行動力 1"', True),
    ("追うか、村の守りを固めるか。", True),
    ("追うか、村の守りを固めるか？", False),
    ("準備はいいか？", False),
    ('text = "クリック、Enter か Space で閉じます"', False),
    ('"任務をクリックか Enter で編成か確認に進みます"', False),
    ('text = "はじめると、いまのプレイの続きは失われます。"', False),
]


def unmarked(line):
    # Comments explain the scripts to their reader, not to the player.
    return QUESTION.search(line.split("//", 1)[0]) is not None


def main():
    for line, expected in SELF_CHECK:
        if unmarked(line) != expected:
            print(f"the scan misreads: {line}")
            return 1
    folder = sys.argv[1]
    bad = []
    count = 0
    for part in ("ZELSysMain", "ZELSysGame", "ZELGame", "ZELEvent"):
        for root, _, names in os.walk(os.path.join(folder, part)):
            for name in sorted(names):
                if not name.endswith(".txt"):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="cp932", newline="") as f:
                    for number, line in enumerate(f.read().split("\r\n"), 1):
                        if "か？" in line:
                            count += 1
                        if unmarked(line):
                            bad.append(f"{path}:{number}: a question without ？: {line.strip()}")
    if bad:
        print("\n".join(bad))
        return 1
    # The scan read the files: the sample asks its quit questions with ？.
    if count < 10:
        print(f"only {count} questions with ？ found under {folder}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
