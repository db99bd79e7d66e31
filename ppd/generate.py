#!/usr/bin/env python3
"""Writes the model PPDs (RK410.ppd ...) from RKxxx.ppd.in.

The shipped PPDs differ only in their model lines; run this after editing the
template and commit the results:  python3 ppd/generate.py
"""

import os
import re
import sys

MODELS = ("RK410", "RK460", "RK710", "RK760")

# Choice keywords of the ribbon combination option, front side first; n + 24
# names the same panels with the back side first.
FRONT_FIRST = (
    "Ymcko", "YmckoBackYmcko", "YmcoBackK", "YmcBackKo", "YmckoBackK",
    "YmckoBackKo", "Ymckll", "YmckllBackYmckll", "YmclBackKl", "Ymcpko",
    "YmcpkoBackYmcpko", "YmcpoBackK", "Mono", "MonoBackMono", "KrO",
    "KrOBackKrO", "KdO", "KdOBackKdO", "YmcllBackK", "SrDYmcko",
    "SrDYmcoBackK", "SrDYmckoBackSrdYmcko", "O", "OBackO",
)


def combination_keywords():
    words = ["%dFront%s" % (n, rest) for n, rest in enumerate(FRONT_FIRST)]
    for n, rest in enumerate(FRONT_FIRST):
        swapped = "Back" + rest.replace("Back", "Front")
        words.append("%d%s" % (n + len(FRONT_FIRST), swapped))
    return words


def label(keyword):
    # "25BackYmckoFrontYmcko" -> "Back Ymcko, Front Ymcko"
    body = re.sub(r"^\d+", "", keyword)
    sides = re.findall(r"(Front|Back)(.+?)(?=Front|Back|$)", body)
    return ", ".join("%s %s" % side for side in sides)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "RKxxx.ppd.in"), encoding="ascii") as f:
        template = f.read()
    lines = "\n".join('*RibbonCombination %s/%s: ""' % (k, label(k))
                      for k in combination_keywords())
    template = template.replace("@RIBBON_COMBINATIONS@", lines)
    for model in MODELS:
        path = os.path.join(here, model + ".ppd")
        with open(path, "w", encoding="ascii", newline="\n") as f:
            f.write(template.replace("@MODEL@", model))
    return 0


if __name__ == "__main__":
    sys.exit(main())
