// SPDX-License-Identifier: GPL-3.0-or-later
// The bundled residue name tables, listed in data/README.md.
#include "residue_aliases.h"

#include <iterator>

namespace {

struct sResidueAlias {
    std::string_view alias;
    std::string_view standard;
};

// Protonation states of histidine as AMBER (HID, HIE, HIP) and CHARMM (HSD, HSE, HSP) name
// them, disulfide-bonded and deprotonated cysteine, protonated aspartate and glutamate,
// neutral lysine.
constexpr sResidueAlias residueAliases[] = {
    { "HID", "HIS" },
    { "HIE", "HIS" },
    { "HIP", "HIS" },
    { "HSD", "HIS" },
    { "HSE", "HIS" },
    { "HSP", "HIS" },
    { "CYX", "CYS" },
    { "CYM", "CYS" },
    { "ASH", "ASP" },
    { "GLH", "GLU" },
    { "LYN", "LYS" },
};

// The modified residues most often met in PDB entries, with the parent that the wwPDB chemical
// component dictionary gives them (its mon_nstd_parent_comp_id).
constexpr sResidueAlias modifiedResidues[] = {
    { "MSE", "MET" }, // selenomethionine
    { "HYP", "PRO" }, // 4-hydroxyproline
    { "SEP", "SER" }, // phosphoserine
    { "TPO", "THR" }, // phosphothreonine
    { "PTR", "TYR" }, // O-phosphotyrosine
    { "MLY", "LYS" }, // N,N-dimethyllysine
    { "M3L", "LYS" }, // N,N,N-trimethyllysine
    { "MLZ", "LYS" }, // N-methyllysine
    { "ALY", "LYS" }, // N-acetyllysine
    { "KCX", "LYS" }, // lysine NZ-carboxylic acid
    { "LLP", "LYS" }, // lysine with pyridoxal phosphate
    { "CSO", "CYS" }, // S-hydroxycysteine
    { "CME", "CYS" }, // S,S-(2-hydroxyethyl)thiocysteine
    { "CSD", "CYS" }, // 3-sulfinoalanine
    { "OCS", "CYS" }, // cysteine sulfonic acid
    { "CSS", "CYS" }, // S-mercaptocysteine
    { "PCA", "GLU" }, // pyroglutamic acid
    { "CGU", "GLU" }, // gamma-carboxyglutamic acid
    { "MEN", "ASN" }, // N-methylasparagine
    { "SEC", "CYS" }, // selenocysteine
    { "TYS", "TYR" }, // O-sulfotyrosine
    { "NEP", "HIS" }, // N1-phosphonohistidine
    { "DAL", "ALA" }, // D-alanine
    { "MVA", "VAL" }, // N-methylvaline
    { "NLE", "LEU" }, // norleucine
    { "FME", "MET" }, // N-formylmethionine
};

struct sElementRadius {
    std::string_view symbol;
    double radius;
};

// Upper-case symbols. C, N, O, S and P take the ProtOr radii of Tsai et al. (1999) of their
// commonest type in proteins (tetrahedral carbon, nitrogen, hydroxyl oxygen, sulfur,
// phosphorus), so that an atom of a modified residue or a ligand is sized as the protein's own
// atoms. The others are Bondi's (1964), completed for the main group by Mantina et al. (2009)
// and for the transition metals Bondi lacks by Alvarez (2013).
constexpr sElementRadius elementRadii[] = {
    { "C", 1.88 },
    { "N", 1.64 },
    { "O", 1.46 },
    { "S", 1.77 },
    { "P", 1.80 },
    { "H", 1.20 },
    { "D", 1.20 },
    { "HE", 1.40 },
    { "LI", 1.82 },
    { "BE", 1.53 },
    { "B", 1.92 },
    { "F", 1.47 },
    { "NE", 1.54 },
    { "NA", 2.27 },
    { "MG", 1.73 },
    { "AL", 1.84 },
    { "SI", 2.10 },
    { "CL", 1.75 },
    { "AR", 1.88 },
    { "K", 2.75 },
    { "CA", 2.31 },
    { "MN", 2.45 },
    { "FE", 2.44 },
    { "CO", 2.40 },
    { "NI", 1.63 },
    { "CU", 1.40 },
    { "ZN", 1.39 },
    { "GA", 1.87 },
    { "GE", 2.11 },
    { "AS", 1.85 },
    { "SE", 1.90 },
    { "BR", 1.85 },
    { "KR", 2.02 },
    { "RB", 3.03 },
    { "SR", 2.50 },
    { "PD", 1.63 },
    { "AG", 1.72 },
    { "CD", 1.58 },
    { "IN", 1.93 },
    { "SN", 2.17 },
    { "SB", 2.06 },
    { "TE", 2.06 },
    { "I", 1.98 },
    { "XE", 2.16 },
    { "CS", 3.43 },
    { "BA", 2.68 },
    { "PT", 1.72 },
    { "AU", 1.66 },
    { "HG", 1.55 },
    { "TL", 1.96 },
    { "PB", 2.02 },
    { "BI", 2.07 },
    { "U", 1.86 },
};

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameSymbol(std::string_view symbol, std::string_view text)
{
    if (symbol.size() != text.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (symbol[i] != upper(text[i]))
            return false;
    }
    return true;
}

std::string_view lookUp(const sResidueAlias* begin, const sResidueAlias* end, std::string_view residueName)
{
    for (const sResidueAlias* entry = begin; entry != end; ++entry) {
        if (entry->alias == residueName)
            return entry->standard;
    }
    return {};
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

} // namespace

std::string_view standardResidueName(std::string_view residueName)
{
    // Every alias has three letters; the byte comparisons keep this off the reader's profile.
    if (residueName.size() != 3)
        return residueName;
    for (const sResidueAlias& entry : residueAliases) {
        if (entry.alias[0] == residueName[0] && entry.alias[1] == residueName[1] && entry.alias[2] == residueName[2])
            return entry.standard;
    }
    return residueName;
}

std::string_view modifiedResidueParent(std::string_view residueName)
{
    return lookUp(std::begin(modifiedResidues), std::end(modifiedResidues), residueName);
}

double elementRadius(std::string_view element)
{
    for (const sElementRadius& entry : elementRadii) {
        if (sameSymbol(entry.symbol, element))
            return entry.radius;
    }
    return 0;
}

std::string_view elementFromAtomName(std::string_view atomName, std::string_view residueName)
{
    std::size_t first = 0;
    while (first < atomName.size() && !isLetter(atomName[first]))
        ++first;
    std::size_t end = first;
    while (end < atomName.size() && isLetter(atomName[end]))
        ++end;
    if (first == end)
        return {};
    // An ion is named by its symbol, atom and residue alike (ZN in ZN, FE in FE2); elsewhere the
    // element is one letter (CA is the alpha carbon, CL1 a chlorine only with an element column).
    const std::string_view symbol = atomName.substr(first, 2);
    if (first == 0 && end == 2 && end == atomName.size() && residueName.substr(0, 2) == symbol
        && elementRadius(symbol) > 0)
        return symbol;
    return atomName.substr(first, 1);
}
