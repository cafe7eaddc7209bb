// SPDX-License-Identifier: GPL-3.0-or-later
// Structures in Python: read() with the batch tool's reading rules, from_arrays() through the
// same builder the readers use, and the chains, residues, atoms and numpy arrays of a structure.
#include "module_parts.h"

#include "path_bytes.h"
#include "status_texts.h"
#include "structure_builder.h"
#include "structure_input.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <fstream>

namespace {

using tCoordinates = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Reads the whole radii table up front. A path that cannot be opened raises OSError and a
// malformed line raises ValueError, so a caller that gets a table back can use it without further
// checks. Both errors are Python exceptions, so the GIL must be held here.
tRadiiTable loadRadiiTable(const std::string& pathBytes)
{
    // The path travels as bytes and becomes a QString only here, once for opening the stream and
    // once for the printable form used in messages.
    const QString path = pathFromBytes(QByteArray::fromStdString(pathBytes));
    std::ifstream input(toLocal8BitPath(path));
    if (!input.is_open())
        raiseOSError("Could not open file " + printableText(path).toStdString());
    tRadiiTable radii;
    // getVdWrRadii fills the table and returns 0 on success; other values are the number of the
    // offending line, which goes into the message.
    if (const int line = getVdWrRadii(input, radii); line != 0)
        throw py::value_error(
            printableText(path).toStdString() + ": radii file not properly formatted at line " + std::to_string(line));
    return radii;
}

// A structure's chain, residue or atom by its place in the structure's arrays.
struct sChainView {
    // Shared ownership keeps the arrays alive while Python holds only a view, so a chain, residue
    // or atom stays usable after the last reference to its Structure is dropped. The index is not
    // checked on access: whoever makes a view must pass one that is in range.
    std::shared_ptr<sPyStructure> structure;
    std::size_t index;
    const cProteinChain& chain() const { return structure->peptide->chains[index]; }
};
struct sResidueView {
    std::shared_ptr<sPyStructure> structure;
    std::size_t index;
    const cChainResidue& residue() const { return structure->peptide->residues[index]; }
};
struct sAtomView {
    std::shared_ptr<sPyStructure> structure;
    std::size_t index;
    const cResidueAtom& atom() const { return structure->peptide->atoms[index]; }
};

// Turns a pointer into the peptide's residue array back into its index by pointer subtraction. The
// pointer must belong to this same structure's array; one from another structure, or a null one,
// gives a meaningless number.
std::size_t residueIndex(const sPyStructure& structure, const cChainResidue* residue)
{
    return static_cast<std::size_t>(residue - structure.peptide->residues.data());
}
// The same subtraction for atoms, with the same precondition. Chains and residues store a pointer
// to their first atom, and this makes it an offset that also fits the coordinate and radius
// arrays.
std::size_t atomIndex(const sPyStructure& structure, const cResidueAtom* atom)
{
    return static_cast<std::size_t>(atom - structure.peptide->atoms.data());
}

// The chain whose residue window holds the residue.
std::string chainIdOf(const sPyStructure& structure, std::size_t residue)
{
    // A linear search over half-open windows: a chain starting at residue 10 with 5 residues holds
    // 10 to 14, and 15 belongs to the next one.
    for (const cProteinChain& chain : structure.peptide->chains) {
        const std::size_t first = residueIndex(structure, chain.residues);
        if (residue >= first && residue < first + chain.residueCount)
            return chain.chainId;
    }
    // A residue outside every window gives an empty identifier rather than an error.
    return {};
}

// Each byte becomes the code point of the same value, so no name can fail to decode, as it could
// with UTF-8. The Python call returns a new reference, which reinterpret_steal takes over without
// raising the count again.
py::str latin1(const std::string& text)
{
    // Names are bytes of the file; the writers take bytes above 0x7F as Latin-1 too.
    return py::reinterpret_steal<py::str>(
        PyUnicode_DecodeLatin1(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr));
}

// A null result means there is no format to name; the format property turns it into None.
const char* formatName(eStructureFormat format)
{
    switch (format) {
    case eStructureFormat::pdb:
        return "pdb";
    case eStructureFormat::mmcif:
        return "mmcif";
    case eStructureFormat::unknown:
        break;
    }
    return nullptr;
}

// Checks the arguments and loads the radii with the GIL held, reads the file without it, then
// takes it back to raise errors or wrap each model. The result is a single Structure for "first"
// and a list for "all", even when that list has one entry.
py::object readStructures(const py::object& pathObject, bool keepHydrogens, bool allAltlocs, bool hetatm,
    const std::string& models, const py::object& radiiObject)
{
    // Checked before any file is touched, so a misspelt value fails at once instead of being taken
    // as "first" by the comparison below.
    if (models != "first" && models != "all")
        throw py::value_error("models must be \"first\" or \"all\", not \"" + models + "\"");
    const std::string pathBytes = pathArgument(pathObject);
    // The name is resolved here, not inside the loader, because each structure also records which
    // radii file it used.
    const std::string radiiFile
        = radiiObject.is_none() ? bundledParameterFile("protor.radii") : pathArgument(radiiObject);
    const tRadiiTable radii = loadRadiiTable(radiiFile);

    sStructureReadOptions options;
    options.allModels = models == "all";
    options.rules.keepHydrogens = keepHydrogens;
    options.rules.allAlternateLocations = allAltlocs;
    options.rules.heteroAsAtoms = hetatm;
    const QString path = pathFromBytes(QByteArray::fromStdString(pathBytes));
    // Declared outside the block so that the result outlives the released GIL.
    sStructureModels read;
    {
        // Other Python threads run while the file is read. Nothing in this block may touch a
        // Python object or raise a Python error; path, radii and options are plain C++ values for
        // that reason. The closing brace takes the GIL back before the lists and exceptions below.
        py::gil_scoped_release release;
        read = readInput(
            path, radii, [] {}, options);
    }
    // No models means failure. The message is the error, followed by ": " and the reason when
    // there is one.
    if (read.models.empty()) {
        QString message = read.error;
        if (!read.reason.isEmpty())
            message += QStringLiteral(": ") + read.reason;
        const std::string text = printableText(message).toStdString();
        // The exception type rests on the wording: an error that begins with
        // couldNotOpenText(path) becomes OSError, any other becomes ValueError. The reader's
        // message and this prefix must stay in step, or a missing file would surface as
        // ValueError.
        if (read.error.startsWith(couldNotOpenText(path)))
            raiseOSError(text);
        throw py::value_error(text);
    }

    py::list structures;
    for (std::size_t modelIndex = 0; modelIndex < read.models.size(); ++modelIndex) {
        auto structure = std::make_shared<sPyStructure>();
        // Ownership moves and the peptide itself is not copied, so the pointers its chains and
        // residues hold into its own arrays stay valid.
        structure->peptide = std::shared_ptr<cPdbPeptide>(std::move(read.models[modelIndex]));
        structure->path = pathBytes;
        structure->format = read.format;
        structure->radiiFile = radiiFile;
        structure->readOptions = options;
        structure->modelIndex = modelIndex;
        // The missing keys are gathered for the read as a whole, so each model of a file reports
        // the same set.
        structure->radiiNotFound = read.radiiNotFound;
        structures.append(py::cast(structure));
    }
    // Safe to index because the empty case has already thrown.
    if (!options.allModels)
        return structures[0];
    return structures;
}

// The i-th entry of a sequence of names or numbers, as the text a file would hold.
std::string textAt(const py::sequence& values, std::size_t index)
{
    const py::object value = values[index];
    // Bytes are taken as they are. Passed through str(), b"CA" would turn into the text b'CA' with
    // its prefix and quotes; a number such as 52 does go through str() and becomes "52".
    if (py::isinstance<py::bytes>(value))
        return std::string(py::bytes(value));
    return py::str(value).cast<std::string>();
}

// Validates all the input first, then feeds the atoms one by one to the builder and, if radii were
// given, writes them over the builder's own. Nothing is built from input that fails a check.
std::shared_ptr<sPyStructure> structureFromArrays(const py::object& coordinateObject, const py::sequence& atomNames,
    const py::sequence& residueNames, const py::sequence& residueIds, const py::sequence& chainIds,
    const py::object& radiiObject, const py::object& radiiFileObject, const std::string& pdbId)
{
    // ensure converts lists and other number types to a contiguous double array. On failure it
    // gives an empty handle instead of throwing, which is why the next line tests the handle
    // before asking for its shape.
    const tCoordinates coordinates = tCoordinates::ensure(coordinateObject);
    if (!coordinates || coordinates.ndim() != 2 || coordinates.shape(1) != 3)
        throw py::value_error("coordinates must be an array of shape (n, 3)");
    const std::size_t count = static_cast<std::size_t>(coordinates.shape(0));
    // Besides refusing an empty structure, this lets givenRadii.empty() mean "no radii were
    // passed" further down: a given array has at least one entry.
    if (count == 0)
        throw py::value_error("a structure needs at least one atom");
    // The four sequences are walked by pointer with their argument names, so a length mismatch
    // names the argument at fault. The building loop indexes them all up to count and relies on
    // this check.
    for (const auto& [name, values] :
        { std::pair { "atom_names", &atomNames }, std::pair { "residue_names", &residueNames },
            std::pair { "residue_ids", &residueIds }, std::pair { "chain_ids", &chainIds } }) {
        if (py::len(*values) != count)
            throw py::value_error(std::string(name) + " has " + std::to_string(py::len(*values)) + " entries for "
                + std::to_string(count) + " atoms");
    }
    // Unchecked access skips bounds tests on each element; the shape test above is what keeps the
    // indices valid.
    const auto xyz = coordinates.unchecked<2>();
    for (std::size_t i = 0; i < count; ++i) {
        // The atom number in the message counts from 0, like the index of the array row.
        if (!std::isfinite(xyz(i, 0)) || !std::isfinite(xyz(i, 1)) || !std::isfinite(xyz(i, 2)))
            throw py::value_error("coordinates of atom " + std::to_string(i) + " are not finite");
    }
    std::vector<double> givenRadii;
    if (!radiiObject.is_none()) {
        // As with the coordinates, a failed conversion shows as an empty handle. A column of shape
        // (n, 1) is refused, not flattened.
        const auto radiiArray = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(radiiObject);
        if (!radiiArray || radiiArray.ndim() != 1 || static_cast<std::size_t>(radiiArray.shape(0)) != count)
            throw py::value_error("radii must be an array of shape (n,) for the n atoms");
        givenRadii.assign(radiiArray.data(), radiiArray.data() + count);
        for (std::size_t i = 0; i < count; ++i) {
            // Zero is allowed. The finiteness test is needed as well as the sign test, since NaN <
            // 0 is false.
            if (!std::isfinite(givenRadii[i]) || givenRadii[i] < 0)
                throw py::value_error("radius of atom " + std::to_string(i) + " is negative or not finite");
        }
    }

    auto structure = std::make_shared<sPyStructure>();
    structure->peptide = std::make_shared<cPdbPeptide>();
    structure->peptide->pdbId = pdbId;
    // With radii given as an array the name stays empty, which radii_file reports as None, and a
    // radii_file argument is ignored without being opened.
    if (givenRadii.empty())
        structure->radiiFile
            = radiiFileObject.is_none() ? bundledParameterFile("protor.radii") : pathArgument(radiiFileObject);
    // The table is left empty when radii were given, because the builder's radii are replaced
    // after finish().
    const tRadiiTable radii = givenRadii.empty() ? loadRadiiTable(structure->radiiFile) : tRadiiTable {};
    // Every record is an atom: hydrogens and alternate locations were chosen by whoever made the
    // arrays.
    sReadingOptions rules;
    // Both rules keep the builder from dropping records. Atom i must come from row i, or the given
    // radii below would land on the wrong atoms.
    rules.keepHydrogens = true;
    rules.allAlternateLocations = true;
    structure->readOptions.rules = rules;
    std::set<std::string> radiiNotFound;
    cStructureBuilder builder(*structure->peptide, radii, radiiNotFound, rules);
    builder.reserveAtoms(count);
    for (std::size_t i = 0; i < count; ++i) {
        // These strings are locals that live past the addAtom call, so the record can be filled
        // from them whether or not it copies the text.
        const std::string atomName = textAt(atomNames, i);
        const std::string residueName = textAt(residueNames, i);
        const std::string residueId = textAt(residueIds, i);
        std::string chainId = textAt(chainIds, i);
        // A blank chain gets the same "*" that the chain identifier shows for one read from a
        // file.
        if (chainId.empty() || chainId == " ")
            chainId = "*";
        // Serial numbers count from 1 while Atom.index counts from 0: the first row has id "1" and
        // index 0.
        const std::string atomId = std::to_string(i + 1);
        sAtomRecord record;
        record.atomId = atomId;
        record.atomName = atomName;
        record.residueName = residueName;
        record.chainId = chainId;
        record.residueId = residueId;
        record.x = xyz(i, 0);
        record.y = xyz(i, 1);
        record.z = xyz(i, 2);
        builder.addAtom(record);
    }
    // Called once after the last record and before the atoms are used or altered.
    builder.finish();
    if (!givenRadii.empty()) {
        for (std::size_t i = 0; i < count; ++i) {
            cResidueAtom& atom = structure->peptide->atoms[i];
            atom.radius = givenRadii[i];
            // The top and bottom depend on the radius, so they must be set again with it: z = 10
            // and radius 1.5 give 11.5 and 8.5. Changing the radius alone would leave them at the
            // builder's values.
            atom.zTop = atom.z + atom.radius;
            atom.zBottom = atom.z - atom.radius;
        }
    } else {
        // Kept only when the radii came from a file. With given radii the names the builder missed
        // say nothing about the result and are dropped.
        structure->radiiNotFound = std::move(radiiNotFound);
    }
    return structure;
}

// Copies the centres into a fresh array, so writing to it in Python leaves the structure
// unchanged. Row i is atom i, the order that atom_slice and Atom.index refer to.
py::array_t<double> coordinateArray(const sPyStructure& structure)
{
    const auto& atoms = structure.peptide->atoms;
    py::array_t<double> result({ static_cast<py::ssize_t>(atoms.size()), py::ssize_t { 3 } });
    auto out = result.mutable_unchecked<2>();
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        out(i, 0) = atoms[i].x;
        out(i, 1) = atoms[i].y;
        out(i, 2) = atoms[i].z;
    }
    return result;
}

// Entry i belongs to row i of the coordinates; this too is a copy made on each call.
py::array_t<double> radiusArray(const sPyStructure& structure)
{
    const auto& atoms = structure.peptide->atoms;
    py::array_t<double> result(static_cast<py::ssize_t>(atoms.size()));
    auto out = result.mutable_unchecked<1>();
    for (std::size_t i = 0; i < atoms.size(); ++i)
        out(i) = atoms[i].radius;
    return result;
}

} // namespace

void bindStructures(py::module_& module)
{
    // The shared_ptr holder lets the property functions below receive the owning pointer and hand
    // it to views. All four classes are registered before any method, so that the generated
    // signatures can show their Python names.
    py::class_<sPyStructure, std::shared_ptr<sPyStructure>> structureClass(
        module, "Structure", "One model of a structure: its chains, residues and atoms as read, with their radii.");
    py::class_<sChainView> chainClass(module, "Chain", "A chain of a structure.");
    py::class_<sResidueView> residueClass(module, "Residue", "A residue of a structure.");
    py::class_<sAtomView> atomClass(module, "Atom", "An atom of a structure.");

    structureClass
        .def_property_readonly(
            "path",
            [](const sPyStructure& s) -> py::object {
                if (s.path.empty())
                    return py::none();
                // fsdecode keeps a file name that is not valid in the file system encoding usable:
                // on POSIX the odd bytes become surrogates that os.fsencode turns back into the
                // same bytes.
                return py::module_::import("os").attr("fsdecode")(py::bytes(s.path));
            },
            "The file it was read from; None for a structure built from arrays.")
        .def_property_readonly(
            "format",
            [](const sPyStructure& s) -> py::object {
                const char* name = formatName(s.format);
                // Both branches are made py::object because the conditional needs one common type.
                return name ? py::object(py::str(name)) : py::object(py::none());
            },
            "\"pdb\" or \"mmcif\" as the file's content says; None for a structure built from arrays.")
        .def_property_readonly(
            "model", [](const sPyStructure& s) { return s.modelIndex + 1; },
            "The model's place in its file, from 1 (1 for a file without MODEL records).")
        .def_property_readonly(
            "pdb_id", [](const sPyStructure& s) { return latin1(s.peptide->pdbId); }, "The entry's identifier.")
        .def_property_readonly(
            "radii_file",
            [](const sPyStructure& s) -> py::object {
                if (s.radiiFile.empty())
                    return py::none();
                return py::module_::import("os").attr("fsdecode")(py::bytes(s.radiiFile));
            },
            "The radii file the atoms' radii came from; None when they were given as an array.")
        .def_property_readonly(
            "radii_not_found",
            [](const sPyStructure& s) {
                py::list keys;
                // The keys come out of a std::set, which gives the sorted order without a sort
                // here.
                for (const std::string& key : s.radiiNotFound)
                    keys.append(latin1(key));
                return keys;
            },
            "The radius keys the radii file lacks (those atoms have radius 0), sorted.")
        .def_property_readonly("coordinates", &coordinateArray, "The atoms' centres as a new (n, 3) array, angstrom.")
        .def_property_readonly("radii", &radiusArray, "The atoms' radii as a new (n,) array, angstrom.")
        .def_property_readonly(
            "chains",
            [](const std::shared_ptr<sPyStructure>& s) {
                // Each access makes a new list of new views, each holding its own share of the
                // structure; two accesses give equal places but different Python objects.
                std::vector<sChainView> chains;
                for (std::size_t i = 0; i < s->peptide->chains.size(); ++i)
                    chains.push_back({ s, i });
                return chains;
            },
            "The chains in file order.")
        .def_property_readonly(
            "residues",
            [](const std::shared_ptr<sPyStructure>& s) {
                std::vector<sResidueView> residues;
                for (std::size_t i = 0; i < s->peptide->residues.size(); ++i)
                    residues.push_back({ s, i });
                return residues;
            },
            "Every residue, chain after chain.")
        .def_property_readonly(
            "atoms",
            [](const std::shared_ptr<sPyStructure>& s) {
                std::vector<sAtomView> atoms;
                // One view per atom is built on each access, so a loop should keep the list;
                // coordinates and radii are the cheaper way to bulk data.
                for (std::size_t i = 0; i < s->peptide->atoms.size(); ++i)
                    atoms.push_back({ s, i });
                return atoms;
            },
            "Every atom in file order (the order of coordinates and radii).")
        .def("__len__", [](const sPyStructure& s) { return s.peptide->atoms.size(); })
        .def("__repr__", [](const sPyStructure& s) {
            return "<zelkon.Structure " + s.peptide->pdbId + " model " + std::to_string(s.modelIndex + 1) + ": "
                + std::to_string(s.peptide->chains.size()) + " chains, " + std::to_string(s.peptide->residues.size())
                + " residues, " + std::to_string(s.peptide->atoms.size()) + " atoms>";
        });

    chainClass
        .def_property_readonly(
            "id", [](const sChainView& v) { return latin1(v.chain().chainId); },
            "The chain identifier; a blank one is \"*\".")
        .def_property_readonly(
            "residues",
            [](const sChainView& v) {
                std::vector<sResidueView> residues;
                // The chain stores a pointer to its first residue and a count. The pointer becomes
                // an index, so the views refer to the structure's whole array: a first residue of
                // 10 and a count of 3 give 10, 11 and 12.
                const std::size_t first = residueIndex(*v.structure, v.chain().residues);
                for (std::size_t i = 0; i < v.chain().residueCount; ++i)
                    residues.push_back({ v.structure, first + i });
                return residues;
            },
            "The chain's residues in order.")
        .def_property_readonly(
            "atom_slice",
            [](const sChainView& v) {
                // A chain's atoms lie together in the array, so a start and an end describe them:
                // first atom 120 with 30 atoms gives slice(120, 150, 1), usable directly on
                // coordinates or radii.
                const std::size_t first = atomIndex(*v.structure, v.chain().atoms);
                return py::slice(
                    static_cast<py::ssize_t>(first), static_cast<py::ssize_t>(first + v.chain().atomCount), 1);
            },
            "The chain's atoms as a slice of the structure's arrays.")
        .def("__len__", [](const sChainView& v) { return v.chain().residueCount; })
        .def("__repr__", [](const sChainView& v) {
            return "<zelkon.Chain " + v.chain().chainId + ": " + std::to_string(v.chain().residueCount) + " residues>";
        });

    residueClass.def_property_readonly("name", [](const sResidueView& v) { return latin1(v.residue().residueName); })
        .def_property_readonly(
            "id", [](const sResidueView& v) { return latin1(v.residue().residueId); },
            "Sequence number and insertion code as in the file (\"52\", \"52A\").")
        .def_property_readonly("chain", [](const sResidueView& v) { return latin1(chainIdOf(*v.structure, v.index)); })
        .def_property_readonly(
            "atoms",
            [](const sResidueView& v) {
                std::vector<sAtomView> atoms;
                // The same pointer-to-index step as for a chain's residues, so Atom.index counts
                // within the structure and not within the residue.
                const std::size_t first = atomIndex(*v.structure, v.residue().atoms);
                for (std::size_t i = 0; i < v.residue().atomCount; ++i)
                    atoms.push_back({ v.structure, first + i });
                return atoms;
            },
            "The residue's atoms in order.")
        .def("__len__", [](const sResidueView& v) { return v.residue().atomCount; })
        .def("__repr__", [](const sResidueView& v) {
            // A residue does not hold its chain here, so the identifier is searched for through
            // the chain windows each time.
            return "<zelkon.Residue " + chainIdOf(*v.structure, v.index) + " " + v.residue().residueName + " "
                + v.residue().residueId + ">";
        });

    atomClass
        .def_property_readonly(
            "name", [](const sAtomView& v) { return latin1(v.atom().atomName); },
            "The atom name; the first N of a chain is NXT.")
        .def_property_readonly(
            "id", [](const sAtomView& v) { return latin1(v.atom().atomId); }, "The serial number as in the file.")
        .def_property_readonly(
            "index", [](const sAtomView& v) { return v.index; }, "The place in the structure's arrays.")
        .def_property_readonly(
            "coordinates", [](const sAtomView& v) { return py::make_tuple(v.atom().x, v.atom().y, v.atom().z); })
        .def_property_readonly("radius", [](const sAtomView& v) { return v.atom().radius; })
        .def_property_readonly("residue",
            [](const sAtomView& v) -> py::object {
                // An atom without a residue must be caught first, as subtracting from a null
                // pointer would yield a false index.
                if (!v.atom().residue)
                    return py::none();
                return py::cast(sResidueView { v.structure, residueIndex(*v.structure, v.atom().residue) });
            })
        .def("__repr__",
            [](const sAtomView& v) { return "<zelkon.Atom " + v.atom().atomName + " " + v.atom().atomId + ">"; });

    // Options are keyword-only, so they can be reordered or extended without breaking callers.
    // Here radii names a file; in from_arrays the same word means an array of values and the file
    // is radii_file.
    module.def("read", &readStructures, py::arg("path"), py::kw_only(), py::arg("keep_hydrogens") = false,
        py::arg("all_altlocs") = false, py::arg("hetatm") = false, py::arg("models") = "first",
        py::arg("radii") = py::none(),
        R"(Reads a PDB or mmCIF file (gzipped too; the content decides the format) with the
batch tool's reading rules and returns its first model, or a list of every model with
models="all".

keep_hydrogens, all_altlocs and hetatm are the batch tool's --keep-hydrogens, --all-altlocs
and --hetatm. radii is a radii file (the bundled ProtOr radii by default). A file that cannot
be opened raises OSError; one that cannot be read raises ValueError naming the file and line.)");

    // The argument names must follow the order of the C++ parameters, since pybind11 pairs them by
    // position.
    module.def("from_arrays", &structureFromArrays, py::arg("coordinates"), py::arg("atom_names"),
        py::arg("residue_names"), py::arg("residue_ids"), py::arg("chain_ids"), py::kw_only(),
        py::arg("radii") = py::none(), py::arg("radii_file") = py::none(), py::arg("pdb_id") = "",
        R"(Builds a structure from an (n, 3) array of coordinates and n atom names, residue names,
residue ids and chain ids (residues and chains start wherever the name, id or chain changes,
as in a file). Every atom is kept. radii, an (n,) array, gives every radius; otherwise they
come from radii_file (the bundled ProtOr radii by default).)");
}
