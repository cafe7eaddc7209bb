#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the seed corpora of the fuzz targets from the structures and parameter files in
# tests/data and data/: short excerpts, so that the fuzzers mutate inputs of a few kilobytes.
#   scripts/fuzz_seeds.sh CORPUS_DIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
corpus=${1:?corpus folder}
mkdir -p "$corpus"/{pdb_reader,analysis,radii_reader,standard_asa_reader,hydrophobicity_reader,contact_table,settings,batch_config}

# PDB excerpts: the HEADER line, then a run of coordinate records starting at a given record;
# the second excerpt straddles the first chain break, the third holds the HETATM records and END.
excerpt() {  # file, first record (1-based among ATOM/HETATM/TER/END lines), record count
    awk -v first="$2" -v count="$3" '
        /^HEADER/ { print; next }
        /^(ATOM|HETATM|TER|END|MODEL|ENDMDL)/ { n++; if (n >= first && n < first + count) print }
    ' "$1"
}
for pdb in "$here"/tests/data/*.pdb; do
    base=$(basename "$pdb" .pdb)
    ter=$(awk '/^(ATOM|HETATM|TER|END|MODEL|ENDMDL)/ { n++ } /^TER/ { print n; exit }' "$pdb")
    het=$(awk '/^(ATOM|HETATM|TER|END|MODEL|ENDMDL)/ { n++ } /^HETATM/ { print n; exit }' "$pdb")
    excerpt "$pdb" 1 150 > "$corpus/pdb_reader/${base}_start"
    excerpt "$pdb" 1 40 > "$corpus/analysis/${base}_start"
    if [ -n "$ter" ]; then
        excerpt "$pdb" $((ter - 60)) 120 > "$corpus/pdb_reader/${base}_chain_break"
        excerpt "$pdb" $((ter - 25)) 50 > "$corpus/analysis/${base}_chain_break"
    fi
    if [ -n "$het" ]; then
        excerpt "$pdb" $((het - 10)) 60 > "$corpus/pdb_reader/${base}_hetatm"
    fi
done

# Parameter files: the bundled and test ones where present, cut to their first lines, and one
# small hand-written file of each kind so that every corpus has a valid seed.
add_parameter_seeds() {  # target, glob...
    local target=$1; shift
    for file in "$@"; do
        [ -f "$file" ] && head -n 60 "$file" > "$corpus/$target/$(basename "$file")"
    done
    return 0
}
shopt -s nullglob
add_parameter_seeds radii_reader "$here"/data/*.radii "$here"/tests/data/*.radii
add_parameter_seeds standard_asa_reader "$here"/data/*.asa "$here"/tests/data/*.asa
add_parameter_seeds hydrophobicity_reader "$here"/data/*.hpb "$here"/tests/data/*.hpb
add_parameter_seeds contact_table "$here"/data/aa_contacts*.txt "$here"/tests/data/aa_contacts*.txt

printf '# radii\nALA_N   1.65\nALA_CA  1.87\nALA_C   1.76\nALA_O   1.4\nC       1.7\nA_C1*   1.8\n' \
    > "$corpus/radii_reader/small"
printf '# standard areas\nALA\t107.95\t38.54\t69.41\t69.41\t38.54\nGLY 80.1 45.2 34.9 50.0 30.1\n' \
    > "$corpus/standard_asa_reader/small"
printf '# scale\nALA 1.8\nARG -4.5\nGLY -.4\n' > "$corpus/hydrophobicity_reader/small"
{
    echo "title line"
    printf '%-3s  %2d  %-3s  %-3s  %2d  %-3s  %5.2f  %d\n' ALA 1 CA GLY 1 CA 4.0 1 ALA 0 ALL ALA 0 ALL 3.5 4 \
        LYS 8 NZ ASP 7 OD1 4.0 3 GLY 0 N ALA 1 CA 5.0 2
} > "$corpus/contact_table/small"
