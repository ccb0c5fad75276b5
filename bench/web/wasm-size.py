#!/usr/bin/env python3
"""Where the bytes of the web build's game.wasm are: links it again with function names kept
(--profiling-funcs, into a temporary folder) and sums the code of each library, with the data
section and the biggest functions.
  bench/web/wasm-size.py [--build DIR] [--top N] [--lib NAME]
(after scripts/web-build; DIR defaults to build-web/game; --lib lists one library's functions)"""
import argparse
import collections
import os
import re
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def leb(b, i):
    r = s = 0
    while True:
        x = b[i]
        i += 1
        r |= (x & 0x7F) << s
        s += 7
        if x < 0x80:
            return r, i


def sections(data):
    i, out = 8, []
    while i < len(data):
        sid = data[i]
        size, i = leb(data, i + 1)
        out.append((sid, i, size))
        i += size
    return out


def functions(data):
    """(name, bytes) of every function body, and the sizes of the sections by kind."""
    names, imported, sizes = {}, 0, collections.Counter()
    code = None
    for sid, off, size in sections(data):
        if sid == 0:
            n, j = leb(data, off)
            kind = data[j:j + n].decode()
            sizes['custom ' + kind] += size
            if kind != 'name':
                continue
            j += n
            while j < off + size:
                sub = data[j]
                sub_size, j = leb(data, j + 1)
                if sub == 1:
                    k = j
                    count, k = leb(data, k)
                    for _ in range(count):
                        index, k = leb(data, k)
                        length, k = leb(data, k)
                        names[index] = data[k:k + length].decode('utf8', 'replace')
                        k += length
                j += sub_size
            continue
        sizes[{2: 'imports', 10: 'code', 11: 'data'}.get(sid, 'other')] += size
        if sid == 2:
            j = off
            count, j = leb(data, j)
            for _ in range(count):
                for _ in range(2):  # module and field names
                    length, j = leb(data, j)
                    j += length
                kind = data[j]
                j += 1
                if kind == 0:  # a function: its type
                    imported += 1
                    _, j = leb(data, j)
                elif kind == 1:  # a table: element type, limits
                    flags, j = leb(data, j + 1)
                    _, j = leb(data, j)
                    if flags & 1:
                        _, j = leb(data, j)
                elif kind == 2:  # a memory: limits
                    flags, j = leb(data, j)
                    _, j = leb(data, j)
                    if flags & 1:
                        _, j = leb(data, j)
                else:  # a global: type, mutability
                    j += 2
        elif sid == 10:
            code = off
    out = []
    j = code
    count, j = leb(data, j)
    for n in range(count):
        size, body = leb(data, j)
        out.append((names.get(imported + n, '#%d' % n), size + body - j))
        j = body + size
    return out, sizes


def owners(archives):
    """Which archive defines each (demangled) function name; the first one listed wins."""
    owner = {}
    for archive in archives:
        listing = subprocess.run(['llvm-nm', '-C', '--defined-only', archive], capture_output=True, text=True).stdout
        for line in listing.splitlines():
            parts = line.split(' ', 2)
            if len(parts) == 3 and parts[1] in 'TtWw':
                owner.setdefault(parts[2], os.path.basename(archive))
    return owner


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--build', default=os.path.join(ROOT, 'build-web/game'))
    ap.add_argument('--top', type=int, default=25)
    ap.add_argument('--lib')
    args = ap.parse_args()
    link = subprocess.run(['ninja', '-C', args.build, '-t', 'commands', 'site/game.js'], capture_output=True,
                          text=True, check=True).stdout.strip().splitlines()[-1]
    tmp = tempfile.mkdtemp(prefix='wasm-size.')
    link = link.replace('-o site/game.js', '-o %s/game.js --profiling-funcs' % tmp)
    subprocess.run(['bash', '-c', 'source %s/scripts/web-env && cd %s && %s' %
                    (ROOT, shlex.quote(args.build), link)], check=True, stderr=subprocess.DEVNULL)
    data = open(os.path.join(tmp, 'game.wasm'), 'rb').read()
    funcs, sizes = functions(data)
    archives = [os.path.join(args.build, a) if not a.startswith('/') else a
                for a in re.findall(r'(\S+\.a)\b', link)]
    sysroot = os.path.join(ROOT, 'build-web/emscripten/cache/sysroot/lib/wasm32-emscripten')
    archives += [os.path.join(sysroot, n) for n in ['libc.a', 'libc++-noexcept.a', 'libc++abi-noexcept.a',
                                                    'libcompiler_rt.a', 'libdlmalloc.a', 'libemmalloc.a', 'libGL.a']
                 if os.path.exists(os.path.join(sysroot, n))]
    owner = owners(dict.fromkeys(archives))

    def of(name):
        return owner.get(name) or owner.get(re.sub(r'\.\d+$', '', name)) or '(glue and unnamed)'

    names_bytes = sizes.pop('custom name', 0)
    print('game.wasm without its names: %d bytes' % (len(data) - names_bytes))
    for kind, size in sizes.most_common():
        print('  %-24s %8d' % (kind, size))
    if args.lib:
        rows = sorted(((s, n) for n, s in funcs if of(n) == args.lib), reverse=True)
        print('%s: %d bytes of code in %d functions' % (args.lib, sum(s for s, _ in rows), len(rows)))
        for s, n in rows[:args.top]:
            print('  %7d %s' % (s, n[:150]))
        return
    by = collections.Counter()
    for name, size in funcs:
        by[of(name)] += size
    print('code by library:')
    for lib, size in by.most_common():
        print('  %-24s %8d' % (lib, size))
    print('biggest functions:')
    for name, size in sorted(funcs, key=lambda f: -f[1])[:args.top]:
        print('  %7d %-22s %s' % (size, of(name), name[:120]))


if __name__ == '__main__':
    sys.exit(main())
