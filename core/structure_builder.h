// SPDX-License-Identifier: GPL-3.0-or-later
// Builds a structure from atom records handed over one by one, whatever file format they were
// read from: radii from the radii table, residues and chains delimited as the records arrive,
// the leading nitrogen of every chain named NXT, windows and back-pointers set once the arrays
// have their final size.
#pragma once

#include "addition.h"
#include "chain_residue.h"
#include "page_prefault.h"
#include "reading_options.h"
#include "residue_atom.h"

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class cPdbPeptide;

// One atom record as a reader found it. The texts are views into the reader's own buffer and
// need to stay valid only for the call that receives the record.
struct sAtomRecord {
    // HETATM rather than ATOM.
    bool hetero = false;
    // Serial number as text.
    std::string_view atomId;
    std::string_view atomName;
    // Alternate location; empty or a blank for none.
    std::string_view alternateLocation;
    std::string_view residueName;
    // A blank chain is stored as "*".
    std::string_view chainId;
    // Sequence number followed by the insertion code, as one text ("52", "52A").
    std::string_view residueId;
    // Element symbol; empty where the file has none.
    std::string_view element;
    // mmCIF label_asym_id, label_seq_id and label_entity_id; empty where the file has none.
    std::string_view labelAsymId;
    std::string_view labelSeqId;
    std::string_view labelEntityId;
    double x = 0;
    double y = 0;
    double z = 0;
    // A reader that looked the radius up already (on another thread, see cRadiusResolver) gives
    // it here, and whether the table had it.
    bool radiusGiven = false;
    bool radiusFound = false;
    double radius = 0;
};

// The radii table's answers for the keys met so far, in a hash map that remembers the keys the
// table lacks too: a structure asks for the same few hundred keys again and again. It is filled
// as keys are met, not with the whole table: a small file meets a few dozen of its entries, and
// one lookup (with its table) is made per file and thread. With wholeTable it starts with every
// entry, for a lookup copied to threads that would otherwise each allocate (and so open a heap
// of their own) only for this. radii must outlive the lookup.
class cRadiusLookup {
public:
    explicit cRadiusLookup(const tRadiiTable& radii, bool wholeTable = false);

    // False when the table has no such key; radius is then 0.
    bool find(std::string_view key, double& radius);

private:
    struct sEntry {
        double radius;
        bool inTable;
    };
    // Looked up by string_view without building a key string.
    struct sHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view> {}(key); }
    };
    const tRadiiTable* table;
    std::unordered_map<std::string, sEntry, sHash, std::equal_to<>> known;
};

// The radius of an atom in the radii table by its residue and atom name as read: the key
// "RES_NAME", else that of the standard residue of a variant, else the older spelling of sugar
// atoms. One per thread: the lookup remembers the keys it met.
class cRadiusResolver {
public:
    explicit cRadiusResolver(const tRadiiTable& radii, bool wholeTable = false);

    // False, with radius 0, when the table has none of the keys.
    bool findRadius(std::string_view residueName, std::string_view atomName, double& radius);
    // The table's key of the name: in shortKey (of shortKeyLength) when it fits, as residue
    // name, "_" and atom name do for every PDB record, else in a text the resolver keeps until the
    // next call (longer keys are possible in mmCIF).
    static constexpr std::size_t shortKeyLength = 16;
    std::string_view radiusKey(std::string_view residueName, std::string_view atomName, char* shortKey);

private:
    cRadiusLookup lookup;
    std::string longKey;
};

class cStructureBuilder {
public:
    // Empties the structure's atoms, residues and chains. Chains take the structure's pdbId as
    // it stands when they are closed, so a reader sets it as soon as it meets it. Every atom
    // that the radii table lacks adds to radiiNotFound its key ("SEP_P"), a blank and the
    // radius it was given ("SEP_P 1.8"). With more than one thread, a large structure's arrays
    // are faulted in ahead of the building and its windows are linked on the threads.
    cStructureBuilder(cPdbPeptide& structure, const tRadiiTable& radii, std::set<std::string>& radiiNotFound,
        const sReadingOptions& options = {}, unsigned threads = 1);

    // Room for about this many atoms; growing beyond it is safe.
    void reserveAtoms(std::size_t expectedAtoms);

    // Whether a record of this group and residue name can become an atom. A reader may skip
    // the rest of a record for which this is false; addAtom drops such a record anyway.
    bool readsRecord(bool hetero, std::string_view residueName) const;

    void addAtom(const sAtomRecord& record);

    // Row `row` of a batch: false where the row holds no record (a row of another model). Called
    // on several threads at once and more than once for a row; the texts of the record stay valid
    // until the next call with the same scratch text. The record gives its radius (radiusGiven).
    using tRecordAt = std::function<bool(std::size_t row, sAtomRecord& record, std::string& scratch)>;
    // The records of rows [0, rowCount) in order, exactly as addAtom takes them one by one; on
    // several threads the records are filtered, delimited and turned into atoms on the threads,
    // and only the choice of alternate locations and the residue and chain bookkeeping stay in
    // order on this thread.
    void addAtoms(std::size_t rowCount, const tRecordAt& recordAt);

    // The standard parent of a modified residue as the file names it (MODRES records, the
    // _pdbx_struct_mod_residue table), before or after the residue's atoms. A parent that is no
    // standard residue, or a name that is one itself, is passed over; the first parent given
    // for a name holds.
    void addModifiedResidue(std::string_view residueName, std::string_view parentName);

    // Closes the last residue and chain, sets the corners and clears the area sums.
    void finish();
    // For a read that stopped early: points the windows of the residues and chains closed so
    // far; atoms after the last closed residue keep no residue.
    void abandon();

private:
    struct sClosedChain {
        std::string pdbId;
        std::string chainId;
        unsigned residueCount;
        unsigned atomCount;
    };

    // An atom whose radius waits for the parent of its residue: the file may name the parent
    // after the atoms (mmCIF).
    struct sPendingRadius {
        std::size_t atom;
        std::string residueName;
        std::string atomName;
        std::string element;
        bool hetero;
    };

    // The standard residue whose tables serve this name: itself when it is one, the standard
    // residue of a variant, the parent the file gives, the bundled parent; empty when none.
    std::string_view standardParent(std::string_view residueName) const;
    void resolvePendingRadii();
    void setResidueKinds();
    void setCurrentLabels(const sAtomRecord& record);
    // Whether addAtom passes the record on to the alternate locations, which alone depend on the
    // records before it.
    bool takesRecord(const sAtomRecord& record) const;
    void closeResidue(std::size_t endAtom);
    void closeChain(std::size_t endAtom);
    void linkWindows();
    void setCorners();

    // Passes over every atom or residue split over the threads once there are this many atoms.
    static constexpr std::size_t parallelFrom = std::size_t(1) << 14;
    unsigned partsFor(std::size_t count) const { return count >= parallelFrom ? threads : 1; }

    cPdbPeptide& structure;
    unsigned threads;
    cPrefaultAhead<cResidueAtom> atomsAhead;
    cPrefaultAhead<cChainResidue> residuesAhead;
    cRadiusResolver radiusResolver;
    std::set<std::string>& radiiNotFound;
    sReadingOptions options;
    std::set<std::string> nucleicAcidNames;
    std::set<std::string> aminoAcidNames;

    std::string currentResidueName;
    std::string currentResidueId;
    std::string currentLabelAsymId;
    std::string currentLabelSeqId;
    std::string currentLabelEntityId;
    std::string currentChainId;
    // The alternate location kept in the current residue; empty until one is met.
    std::string residueLocation;
    std::size_t residueFirstAtom = 0;
    std::size_t chainFirstAtom = 0;
    std::size_t chainFirstResidue = 0;
    bool firstAtom = true;
    std::vector<sClosedChain> closedChains;
    std::unordered_map<std::string, std::string> fileParents;
    std::vector<sPendingRadius> pendingRadii;
    // Per residue closed: whether its first atom came from a HETATM record.
    std::vector<bool> heteroResidues;
    bool currentResidueHetero = false;
};
