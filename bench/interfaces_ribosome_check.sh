#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The interface summary of a real complex of 74 chains, checked by hand (it takes a few minutes,
# too long for the test suite): 6ZU5, the cryo-EM structure of a microsporidian ribosome with
# Lso2 (165 175 atoms; the large and small subunits' rRNAs and 71 proteins, chain ids of three
# characters), as Debian's python3-prody-tests ships it. For every pair the interaction run lists:
#   - bsa_1, bsa_2 and every residue's drop equal, within 0.01 A^2, Zelkon's own plain
#     computation (the structure analysis, bound) on mmCIF files holding only chain i, only
#     chain j, and i with j: the entry's own atom_site rows of those chains, every other
#     category kept;
#   - every residue whose plain area drops by more than 0.01 A^2 is listed, and no other;
#   - bsa_total agrees with FreeSASA's Lee & Richards (freesasa --chain-groups=A+B+AB on the pair
#     written as chains A and B, the same radii given through a classifier file) within 3 % for
#     pairs that bury at least 100 A^2, and within 5 A^2 for smaller ones: there both programs'
#     slices err by a few A^2 either way (LGG-LLL: FreeSASA 44.8 A^2 at 27 slices per atom and
#     46.2 at 400, Zelkon 48.3 with 0.25 A slices and 44.7 with 0.1 A).
# Usage: bench/interfaces_ribosome_check.sh [BUILD_DIR]    Environment: THREADS (default 4),
# KEEP=1 keeps the scratch folder.
# Needs: apt-get install python3-prody-tests python3-gemmi freesasa
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build}
tool=$build/cli/zelkon-batch
threads=${THREADS:-4}
entry=/usr/lib/python3/dist-packages/prody/tests/datafiles/mmcif_6zu5.cif
[[ -r $entry ]] || { echo "no $entry (apt-get install python3-prody-tests)" >&2; exit 2; }
command -v freesasa >/dev/null || { echo "needs freesasa (apt-get install freesasa)" >&2; exit 2; }
/usr/bin/python3 -c "import gemmi" 2>/dev/null || { echo "needs python3-gemmi" >&2; exit 2; }
[[ -x $tool ]] || { echo "no batch tool at $tool; build first" >&2; exit 2; }

work=$(mktemp -d)
trap '[[ -n ${KEEP:-} ]] || rm -rf "$work"' EXIT
stamp=202601010000
echo "$(date -u '+%F %T') UTC, load average $(cut -d' ' -f1-3 /proc/loadavg), $threads threads"

start=$(date +%s.%N)
"$tool" interaction --quiet --jobs "$threads" --write-interfaces --write-csv --output-dir "$work/summary" \
    --timestamp "$stamp" "$entry"
echo "interaction run with --write-interfaces: $(/usr/bin/python3 -c "print('%.2f s' % ($(date +%s.%N) - $start))")"

# The files of the chains alone and of every listed pair, for Zelkon (mmCIF, the entry's ids)
# and for FreeSASA (PDB, the pair as chains A and B, and its radii).
/usr/bin/python3 - "$entry" "$work" "$here/data/protor.radii" <<'EOF'
import csv, glob, os, sys
import gemmi

entry, work, radii_path = sys.argv[1:4]
summary = glob.glob(os.path.join(work, "summary", "*_interfaces.csv"))[0]
pairs = [(row["chain_1"], row["chain_2"]) for row in csv.DictReader(open(summary, newline=""))]
lines = open(entry).read().split("\n")
# The atom_site loop: its tags, where its rows are, and the column of the author chain id.
first = lines.index("_atom_site.group_PDB ") if "_atom_site.group_PDB " in lines else None
if first is None:
    first = next(i for i, l in enumerate(lines) if l.strip() == "_atom_site.group_PDB")
tags_end = first
while lines[tags_end].startswith("_atom_site."):
    tags_end += 1
tags = [l.strip() for l in lines[first:tags_end]]
chain_column = tags.index("_atom_site.auth_asym_id")
rows_end = tags_end
while rows_end < len(lines) and lines[rows_end].startswith(("ATOM", "HETATM")):
    rows_end += 1
by_chain = {}
for line in lines[tags_end:rows_end]:
    by_chain.setdefault(line.split()[chain_column], []).append(line)

def write_subset(path, chains):
    with open(path, "w") as out:
        out.write("\n".join(lines[:tags_end]) + "\n")
        for chain in chains:
            out.write("\n".join(by_chain[chain]) + "\n")
        out.write("\n".join(lines[rows_end:]))

os.makedirs(os.path.join(work, "plain"))
os.makedirs(os.path.join(work, "freesasa"))
chains = sorted({c for pair in pairs for c in pair})
listed = []
for chain in chains:
    path = os.path.join(work, "plain", "alone_%s.cif" % chain)
    write_subset(path, [chain])
    listed.append(path)
radii = {}
for line in open(radii_path):
    if line.strip() and not line.startswith("#"):
        key, value = line.split()[:2]
        radii[key] = float(value)
keys = set()
for index, (one, two) in enumerate(pairs):
    path = os.path.join(work, "plain", "pair_%d.cif" % index)
    write_subset(path, [one, two])
    listed.append(path)
    structure = gemmi.read_structure(path)
    structure.remove_hydrogens()
    structure.remove_ligands_and_waters()
    model = structure[0]
    for chain in model:
        chain.name = "A" if chain.name == one else "B"
        for residue in chain:
            for atom in residue:
                keys.add((residue.name, atom.name))
    structure.setup_entities()
    structure.write_pdb(os.path.join(work, "freesasa", "pair_%d.pdb" % index))
with open(os.path.join(work, "plain.fls"), "w") as out:
    out.write("\n".join(listed) + "\n")
with open(os.path.join(work, "pairs.tsv"), "w") as out:
    for index, (one, two) in enumerate(pairs):
        out.write("%d\t%s\t%s\n" % (index, one, two))
# One type per radius; an atom the radii file lacks has Zelkon's 1.6 A.
with open(os.path.join(work, "freesasa", "radii.config"), "w") as out:
    types = {}
    out.write("name: zelkon-radii\ntypes:\n")
    for name, atom in sorted(keys):
        radius = radii.get("%s_%s" % (name, atom), 1.6)
        if radius not in types:
            types[radius] = "T%d" % len(types)
            out.write("%s %s apolar\n" % (types[radius], radius))
    out.write("atoms:\n")
    for name, atom in sorted(keys):
        out.write("%s %s %s\n" % (name, atom, types[radii.get("%s_%s" % (name, atom), 1.6)]))
print("%d pairs of %d chains; %d files for the plain computation" % (len(pairs), len(chains), len(listed)))
EOF

"$tool" structure --quiet --jobs "$threads" --calc-asa --analyze-bound --write-csv --output-dir "$work/plain/out" \
    --timestamp "$stamp" --list "$work/plain.fls"
cut -f1 "$work/pairs.tsv" | xargs -P "$threads" -I{} sh -c \
    'freesasa --lee-richards --resolution=27 --probe-radius=1.4 --n-threads=1 --config-file="$1/radii.config" \
        --chain-groups=A+B+AB "$1/pair_$2.pdb" 2>/dev/null | sed -n "s/^Total *: *//p" > "$1/pair_$2.totals"' \
    _ "$work/freesasa" {}

/usr/bin/python3 - "$work" <<'EOF'
import csv, glob, os, sys

work = sys.argv[1]
def table(path):
    return list(csv.DictReader(open(path, newline="")))
summary = table(glob.glob(os.path.join(work, "summary", "*_interfaces.csv"))[0])
residues = table(glob.glob(os.path.join(work, "summary", "*_interface_residues.csv"))[0])
def plain(name):
    # Residue areas of one plain run, by chain and residue.
    rows = table(glob.glob(os.path.join(work, "plain", "out", name + "_*_bound.csv"))[0])
    return {(r["chain"], r["residue_id"]): float(r["asa_total"]) for r in rows}
alone = {}
pairs = [line.split("\t") for line in open(os.path.join(work, "pairs.tsv")).read().split("\n") if line]
listed = {}
for r in residues:
    listed[(r["chain"], r["partner"], r["residue_id"])] = float(r["delta_asa"])
worst_bsa = worst_residue = 0.0
worst_relative = worst_small = 0.0
large = 0
failures = []
for (index, one, two), row in zip(pairs, summary):
    assert (row["chain_1"], row["chain_2"]) == (one, two)
    together = plain("pair_%s" % index)
    for side, partner, bsa in ((one, two, float(row["bsa_1"])), (two, one, float(row["bsa_2"]))):
        if side not in alone:
            alone[side] = plain("alone_%s" % side)
        drops = {k[1]: area - together[k] for k, area in alone[side].items()}
        plain_bsa = sum(drops.values())
        worst_bsa = max(worst_bsa, abs(plain_bsa - bsa))
        if abs(plain_bsa - bsa) > 0.01:
            failures.append("%s-%s: bsa of %s %.3f, plain %.3f" % (one, two, side, bsa, plain_bsa))
        for residue, drop in drops.items():
            found = listed.get((side, partner, residue))
            if found is None:
                if drop > 0.01:
                    failures.append("%s-%s: %s %s drops %.3f but is not listed" % (one, two, side, residue, drop))
                continue
            worst_residue = max(worst_residue, abs(found - drop))
            if abs(found - drop) > 0.01:
                failures.append("%s-%s: %s %s drop %.3f, plain %.3f" % (one, two, side, residue, found, drop))
    totals = [float(v) for v in open(os.path.join(work, "freesasa", "pair_%s.totals" % index)).read().split()]
    # The whole, then A, B and AB.
    reference = totals[1] + totals[2] - totals[3]
    total = float(row["bsa_total"])
    if reference >= 100:
        large += 1
        worst_relative = max(worst_relative, abs(total - reference) / reference)
        if abs(total - reference) > 0.03 * reference:
            failures.append("%s-%s: bsa_total %.2f, FreeSASA %.2f" % (one, two, total, reference))
    else:
        worst_small = max(worst_small, abs(total - reference))
        if abs(total - reference) > 5:
            failures.append("%s-%s: bsa_total %.2f, FreeSASA %.2f" % (one, two, total, reference))
print("%d pairs, %d residue rows" % (len(summary), len(residues)))
print("largest difference from the plain computation: bsa %.4f A^2, residue drop %.4f A^2" % (worst_bsa, worst_residue))
print("against FreeSASA: %d pairs of 100 A^2 or more within %.2f %%, %d smaller ones within %.2f A^2"
      % (large, 100 * worst_relative, len(summary) - large, worst_small))
for failure in failures[:20]:
    print("FAIL " + failure)
print("%d passed, %d failed" % (len(summary) - len({f.split(":")[0] for f in failures}),
                                len({f.split(":")[0] for f in failures})))
sys.exit(1 if failures else 0)
EOF
