#!/usr/bin/env python3
"""Appends keys to every resources/<code>.lproj/Language.strings: tools/add-language-keys.py <repo> <json file>.
JSON: {"section": "comment", "keys": {key: {lang: text, ...}}}; a language without a text gets en's."""
import json, sys, os
repo, request = sys.argv[1], json.load(open(sys.argv[2]))
res = os.path.join(repo, 'resources')
langs = sorted(d[:-6] for d in os.listdir(res) if d.endswith('.lproj'))
def esc(s): return s.replace('\\', '\\\\').replace('"', '\\"').replace('\n', '\\n')
for lang in langs:
    p = os.path.join(res, lang + '.lproj', 'Language.strings')
    cur = open(p, encoding='utf-8').read()
    add = []
    for key, texts in request['keys'].items():
        if f'"{esc(key)}" =' in cur: continue
        add.append(f'"{esc(key)}" = "{esc(texts.get(lang, texts["en"]))}";')
    if add:
        with open(p, 'a', encoding='utf-8') as f:
            if not cur.endswith('\n'): f.write('\n')
            f.write(f'\n/* {request["section"]} */\n' + '\n'.join(add) + '\n')
print('languages:', len(langs))
