#!/usr/bin/env python3
"""Makes the pseudo-locale en_XA from the English catalog: every text's letters accented, the text
made 40 % longer and wrapped in brackets ("Show in Files" reads "[Šĥöŵ íñ Ƒíļéš ĺôŕéɱ]"), so that a
picture of a window in it shows at once a text that is not translated (no brackets), one that is
cut short (no closing bracket) or one that is pasted together from pieces (brackets inside).
What a program inserts or reads stays as it is: ICU arguments ({0}, {0, plural, one {…} other
{…}} keep their keywords and accent only their texts, # stays), Qt's %1 and %n, mnemonics (&),
rich-text tags and entities, and escapes.
    scripts/pseudo-locale.py pardle_en.ts pardle_en_XA.ts
"""
import math
import re
import sys
import xml.etree.ElementTree as ET

ACCENTED = dict(zip(
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "åƀçđéƒĝĥíĵķĺɱñöƥǫŕšţûṽŵẋýžÅƁÇĐÉƑĜĤÎĴĶĹṀÑÖƤǪŔŠŢÛṼŴẊÝŽ"))
FILLER = "ĺöŕéɱ íƥšûɱ đöĺöŕ šíţ åɱéţ çöñšéçţéţûŕ åđíƥíšçíñĝ éĺíţ šéđ đö éíûšɱöđ ţéɱƥöŕ "
OPEN, CLOSE = "[", "]"


def accent(text):
    return "".join(ACCENTED.get(c, c) for c in text)


def plain_text(text):
    """Accents a text that is not an ICU pattern, keeping %1, %n, %L1, &x mnemonics, tags and
    entities as they are."""
    out = []
    i = 0
    while i < len(text):
        m = re.match(r"%L?\d+|%n|&[a-zA-Z]+;|&#\d+;|<[^<>]*>|\\.", text[i:])
        if m:
            out.append(m.group(0))
            i += len(m.group(0))
            continue
        out.append(ACCENTED.get(text[i], text[i]))
        i += 1
    return "".join(out)


class Pattern:
    """An ICU MessageFormat pattern, accented in its texts only."""

    def __init__(self, text):
        self.text = text
        self.i = 0

    def message(self, in_plural=False):
        out = []
        while self.i < len(self.text):
            c = self.text[self.i]
            if c == "}":
                break
            if c == "{":
                out.append(self.argument())
            elif c == "'":
                # A quoted piece ('{', '}', '#' or a run starting with one) or a doubled apostrophe.
                end = self.i + 1
                if end < len(self.text) and self.text[end] == "'":
                    out.append("''")
                    self.i += 2
                    continue
                if end < len(self.text) and self.text[end] in "{}#|":
                    close = self.text.find("'", end)
                    close = len(self.text) - 1 if close < 0 else close
                    out.append(self.text[self.i:close + 1])
                    self.i = close + 1
                    continue
                out.append(c)
                self.i += 1
            elif c == "#" and in_plural:
                out.append(c)
                self.i += 1
            else:
                out.append(ACCENTED.get(c, c))
                self.i += 1
        return "".join(out)

    def argument(self):
        start = self.i
        depth = 0
        self.i += 1
        head_end = self.i
        # The argument's name and type, up to its first comma after the type or its end.
        while head_end < len(self.text) and self.text[head_end] not in "{}":
            head_end += 1
        head = self.text[self.i:head_end]
        parts = [p.strip() for p in head.split(",")]
        kind = parts[1] if len(parts) > 1 else ""
        if kind in ("plural", "select", "selectordinal") and head_end < len(self.text) and self.text[head_end] == "{":
            # "name, plural, offset:1 one " and then the sub-messages: selectors stay, texts are accented.
            out = ["{" + head]
            self.i = head_end
            while self.i < len(self.text) and self.text[self.i] != "}":
                c = self.text[self.i]
                if c == "{":
                    self.i += 1
                    out.append("{" + self.message(in_plural=kind != "select") + "}")
                    self.i += 1  # the sub-message's closing brace
                else:
                    out.append(c)
                    self.i += 1
            out.append("}")
            self.i += 1
            return "".join(out)
        # A simple argument ({0}, {0, number}, {0, date, short}): copied whole, braces balanced.
        self.i = start
        while self.i < len(self.text):
            c = self.text[self.i]
            if c == "{":
                depth += 1
            elif c == "}":
                depth -= 1
                if depth == 0:
                    self.i += 1
                    break
            self.i += 1
        return self.text[start:self.i]


def is_pattern(text):
    return re.search(r"\{\s*\d+\s*[,}]", text) is not None


def visible_length(text):
    return len(re.sub(r"\{[^{}]*\}|%L?\d+|%n|<[^<>]*>|&[a-zA-Z]+;", "", text))


def pseudo(text):
    if not text.strip():
        return text
    body = Pattern(text).message() if is_pattern(text) else plain_text(text)
    extra = math.ceil(visible_length(text) * 0.4)
    pad = (FILLER * (extra // len(FILLER) + 1))[:extra].rstrip()
    if pad:
        body = body + " " + pad if not body.endswith("\n") else body + pad
    return OPEN + body + CLOSE


def main():
    source, target = sys.argv[1], sys.argv[2]
    tree = ET.parse(source)
    root = tree.getroot()
    root.set("language", "en_XA")
    for message in root.iter("message"):
        text = message.findtext("source") or ""
        translation = message.find("translation")
        if translation is None:
            translation = ET.SubElement(message, "translation")
        translation.attrib.pop("type", None)
        if message.get("numerus") == "yes":
            for form in list(translation):
                translation.remove(form)
            for _ in range(2):
                ET.SubElement(translation, "numerusform").text = pseudo(text)
        else:
            translation.text = pseudo(text)
    tree.write(target, encoding="utf-8", xml_declaration=True)


if __name__ == "__main__":
    main()
