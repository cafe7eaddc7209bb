#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the seed corpora of the fuzz targets from the structures and parameter files in
# tests/data and data/: short excerpts, so that the fuzzers mutate inputs of a few kilobytes.
#   scripts/fuzz_seeds.sh CORPUS_DIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
corpus=${1:?corpus folder}
mkdir -p "$corpus"/{pdb_reader,mmcif_reader,analysis,radii_reader,standard_asa_reader,hydrophobicity_reader,contact_table,settings,batch_config,result_documents}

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

# mmCIF excerpts: the start of each entry (its block header and first categories), and the head
# of its atom_site loop with the first rows; one small file with quoted names, a text field, a
# blank chain, an insertion code, labels only and two models.
for cif in "$here"/tests/data/*.cif.gz; do
    base=$(basename "$cif" .cif.gz)
    # awk reads to the end, so that zcat never meets a closed pipe.
    zcat "$cif" | awk 'NR <= 120' > "$corpus/mmcif_reader/${base}_start"
    zcat "$cif" | awk 'NR == 1 { print; next } /^loop_/ { held = $0; next }
        /^_atom_site\./ { if (held != "") { print held; held = "" } print; tags = 1; next }
        tags && !/^_/ { if (++rows <= 120) print }' > "$corpus/mmcif_reader/${base}_atom_site"
done
printf '%s\n' 'data_SEED' '_entry.id SEED' 'loop_' '_atom_site.group_PDB' '_atom_site.label_atom_id' \
    '_atom_site.label_alt_id' '_atom_site.label_comp_id' '_atom_site.label_asym_id' '_atom_site.label_seq_id' \
    '_atom_site.pdbx_PDB_ins_code' '_atom_site.Cartn_x' '_atom_site.Cartn_y' '_atom_site.Cartn_z' \
    '_atom_site.pdbx_PDB_model_num' "ATOM N . ALA A 1 ? 1.0 2.0 3.0 1" "ATOM \"C1'\" A DA ? 2 B -1.5e0 2 3(4) 1" \
    'HETATM' ';O' ';' '. HOH . 3 . .5 +2 3 1' "ATOM N . ALA A 1 ? 1.1 2.0 3.0 2" > "$corpus/mmcif_reader/small"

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

# The window's settings files as it saves them (the same bytes serve as both files).
printf '%s\n' 1 0 1 1 1 0 1 1 0.25 1.4 1 10 20.1 /data/standard.asa /data/kd.hpb /data/protor.radii 1 1 /tmp/out \
    '' /home/user/pdb /tmp/list.fls '' /pdb/1abc.pdb /pdb/2xyz.ent.gz > "$corpus/settings/qor"
printf '%s\n' 0 1 0 0 1.25 6 1.25 1 0.25 1.4 /data/protor.radii 1 1 1 1 0 /tmp/out '' '' '' '' /pdb/1abc.pdb \
    > "$corpus/settings/vex"

# Configuration files as "Create Config File" writes them.
printf 'analyze_bound:\t1\nanalyze_unbound:\t1\ncalc_asa:\t1\nz_slice:\t0.25\nr_solvent:\t1.4\nwrite_asa:\t1\ncalc_rasa:\t0\nstandard_asa:\t\ncalc_dpx:\t1\ncalc_cx:\t1\ncx_threshold:\t10\ncx_volume:\t20.1\ncalc_hydro:\t0\nhydro_file:\t\nradii_filename:\t\nwrite_xml:\t1\nwrite_table:\t0\noutput_dir:\t/tmp/out\nwrite_csv:\t1\nwrite_structure:\t1\nstructure_value:\tcx\n' \
    > "$corpus/batch_config/structure"
printf 'contact_criterion:\t3\ndelta_asa:\t1\nz_slice:\t0.25\nr_solvent:\t1.4\nradii_filename:\t\nwrite_contacts:\t0\nwrite_binding_residues:\t1\nwrite_binding_state:\t1\nwrite_xml:\t1\nwrite_table:\t1\noutput_dir:\t/tmp/out\nwrite_csv:\t1\n' \
    > "$corpus/batch_config/interaction_asa_change"
printf 'contact_criterion:\t2\nthreshold:\t0.5\nradii_filename:\t\nwrite_contacts:\t1\nwrite_binding_residues:\t0\nwrite_binding_state:\t0\nwrite_xml:\t0\nwrite_table:\t1\noutput_dir:\t/tmp/out\n' \
    > "$corpus/batch_config/interaction_prism"

# Result documents as the runs write them: a structure document with a residue left untyped and
# an infinite protrusion index, and the three interaction documents.
xml_head='<?xml version="1.0" encoding="us-ascii"?>'
namespaces='xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns="http://zelkon.org/nym/namespaces/PDB"'
printf '%s\n<cPdbPeptide %s>\n  <pdb_id>1ABC</pdb_id>\n  <analysis_type>bound</analysis_type>\n  <radii_file>protor.radii</radii_file>\n  <chains>\n    <chain>\n      <serial_id>A</serial_id>\n      <residues>\n        <residue>\n          <name>ALA</name>\n          <serial_id>1</serial_id>\n          <asa>\n            <total>83.2615</total>\n          </asa>\n          <relative_asa>\n            <total>57.005</total>\n          </relative_asa>\n          <protrusion_index>\n            <average>inf</average>\n            <average_deviation>-nan</average_deviation>\n          </protrusion_index>\n          <hydrophobicity>1.8</hydrophobicity>\n        </residue>\n        <residue>\n          <name>UNK</name>\n          <serial_id>2A</serial_id>\n          <asa>\n            <total>-1</total>\n          </asa>\n          <hydrophobicity>0</hydrophobicity>\n        </residue>\n      </residues>\n    </chain>\n  </chains>\n</cPdbPeptide>' \
    "$xml_head" "$namespaces" > "$corpus/result_documents/structure"
printf '%s\n<peptideResidueContacts %s>\n  <pdb_id>1ABC</pdb_id>\n  <radii_filename>protor.radii</radii_filename>\n  <contacts>\n    <contact>\n      <interaction_criterion>MERIX</interaction_criterion>\n      <chain_id_1>A</chain_id_1>\n      <residue_id_1>1</residue_id_1>\n      <residue_name_1>PRO</residue_name_1>\n      <chain_id_2>B</chain_id_2>\n      <residue_id_2>97</residue_id_2>\n      <residue_name_2>LEU</residue_name_2>\n      <contact_types>\n        <contact_type>vanDerWaals</contact_type>\n      </contact_types>\n    </contact>\n  </contacts>\n</peptideResidueContacts>' \
    "$xml_head" "$namespaces" > "$corpus/result_documents/contacts"
printf '%s\n<peptideResidueBindingStatus %s>\n  <pdb_id>1ABC</pdb_id>\n  <residues>\n    <residue>\n      <interaction_criterion>PRISM</interaction_criterion>\n      <chain_id>A</chain_id>\n      <residue_id>1</residue_id>\n      <residue_name>PRO</residue_name>\n      <binding_status>1</binding_status>\n    </residue>\n  </residues>\n</peptideResidueBindingStatus>' \
    "$xml_head" "$namespaces" > "$corpus/result_documents/binding_status"
printf '%s\n<peptideBindingResidues %s>\n  <pdb_id>1ABC</pdb_id>\n  <binding_residues>\n    <binding_residue>\n      <interaction_criterion>Halvik</interaction_criterion>\n      <chain_id>A</chain_id>\n      <residue_id>7</residue_id>\n      <residue_name>SER</residue_name>\n    </binding_residue>\n  </binding_residues>\n</peptideBindingResidues>' \
    "$xml_head" "$namespaces" > "$corpus/result_documents/binding_residues"

# Nesting past the result reader's depth limit, and the number forms every reader must read
# right or refuse: long digit runs, exponents, signs, blanks, nan and inf.
{
    printf '%s\n<cPdbPeptide>\n  <pdb_id>DEEP</pdb_id>\n  <analysis_type>bound</analysis_type>\n' "$xml_head"
    for _ in $(seq 300); do printf '<x>'; done
    echo
} > "$corpus/result_documents/deep"
long_digits=$(printf '9%.0s' $(seq 420))
{
    printf '%s\n<cPdbPeptide>\n  <pdb_id>NUM</pdb_id>\n  <analysis_type>bound</analysis_type>\n  <chains>\n    <chain>\n      <serial_id>A</serial_id>\n      <residues>\n' "$xml_head"
    serial=1
    for number in 1e308 -0 1e-400 0x1p3 nan +inf ' 12.5 ' 1,5 "$long_digits" 1e400 -1 .5 5.; do
        printf '        <residue>\n          <name>ALA</name>\n          <serial_id>%d</serial_id>\n          <asa>\n            <total>%s</total>\n          </asa>\n        </residue>\n' "$serial" "$number"
        serial=$((serial + 1))
    done
    printf '      </residues>\n    </chain>\n  </chains>\n</cPdbPeptide>\n'
} > "$corpus/result_documents/number_forms"
{
    printf '%s\n' 'data_NUM' 'loop_' '_atom_site.group_PDB' '_atom_site.auth_atom_id' '_atom_site.auth_comp_id' \
        '_atom_site.auth_asym_id' '_atom_site.auth_seq_id' '_atom_site.Cartn_x' '_atom_site.Cartn_y' '_atom_site.Cartn_z'
    for number in 1e5 -2.5E-3 +1.5 .5 5. 1e400 1e-400 nan inf abc.de '?' '.' 12.345\(6\) "$long_digits" "0.${long_digits}" +-1; do
        printf 'ATOM CA ALA A 1 %s 0 0\n' "$number"
    done
} > "$corpus/mmcif_reader/number_forms"
for number in '  abc.de' '     nan' '     inf' '   1e300' '        ' ' -0.0001' '+000.000' '  1.2.3 '; do
    printf 'ATOM      1  CA  ALA A   1    %8s   2.000   3.000  1.00  0.00           C\n' "$number"
done > "$corpus/pdb_reader/number_forms"
