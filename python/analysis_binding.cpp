// SPDX-License-Identifier: GPL-3.0-or-later
// analyse() and contacts(): the batch tool's structure and interaction runs on one structure,
// configured through the same settings keys and checks, their CSV tables formatted by the same
// writers into memory (the package reads them into pandas), beside the per-atom, per-chain and
// whole-structure values of each mode.
#include "module_parts.h"

#include "configured_run.h"
#include "crunqor_linux.h"
#include "data_location.h"
#include "path_bytes.h"
#include "run_settings.h"
#include "run_vex_linux.h"
#include "status_texts.h"
#include "structure_input.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <QDir>
#include <QFileInfo>

#include <array>
#include <cstdint>
#include <set>
#include <sstream>
#include <unordered_map>

namespace {

// The runs with their plans open to this module: it runs the stages itself, on the structure it
// was given, and keeps the CSV tables instead of writing files.
class cStructureRunInMemory : public cRunQOR {
public:
    using cRunQOR::plan;
};
class cInteractionRunInMemory : public cRunVEX {
public:
    using cRunVEX::plan;
};

QString qPath(const std::string& bytes) { return pathFromBytes(QByteArray::fromStdString(bytes)); }

// A keyword argument as a settings value, with the call it came from for the messages.
struct sKeywordValues {
    const char* function;
    tRawValues values;

    void add(const char* key, const char* argument, const QString& text)
    {
        values[QString::fromLatin1(key)]
            = { text, QStringLiteral("%1(%2=%3)").arg(QLatin1String(function), QLatin1String(argument), text) };
    }
    void flag(const char* key, const char* argument, bool value)
    {
        add(key, argument, value ? QStringLiteral("1") : QStringLiteral("0"));
    }
    void number(const char* key, const char* argument, double value)
    {
        // The shortest text that reads back to the same double.
        add(key, argument, QString::fromStdString(py::repr(py::float_(value)).cast<std::string>()));
    }
    void path(const char* key, const char* argument, const py::object& value)
    {
        if (!value.is_none())
            add(key, argument, qPath(pathArgument(value)));
    }
};

bool samePath(const QString& a, const QString& b)
{
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

// The model read again from its file, when other radii than the structure's are asked for.
std::unique_ptr<cPdbPeptide> modelWithOtherRadii(const sPyStructure& structure, const tRadiiTable& radii)
{
    if (structure.path.empty())
        throw py::value_error("the structure was built from arrays; give its radii to from_arrays() instead");
    const QString path = qPath(structure.path);
    sStructureModels read;
    {
        py::gil_scoped_release release;
        read = readInput(
            path, radii, [] {}, structure.readOptions);
    }
    if (read.models.size() <= structure.modelIndex) {
        const std::string text
            = printableText(read.error.isEmpty() ? couldNotOpenText(path) : read.error).toStdString();
        raiseOSError(text);
    }
    return std::move(read.models[structure.modelIndex]);
}

bool sameRadiiFile(const sPyStructure& structure, const QString& radiiFile, bool radiiGiven)
{
    return !radiiGiven || (!structure.radiiFile.empty() && samePath(qPath(structure.radiiFile), radiiFile));
}

// The structure an interaction run works on: a copy of the one given (Python keeps its own
// unchanged), or its model read again when other radii are asked for.
std::unique_ptr<cPdbPeptide> workingCopy(
    const sPyStructure& structure, const QString& radiiFile, const tRadiiTable& radii, bool radiiGiven)
{
    if (!sameRadiiFile(structure, radiiFile, radiiGiven))
        return modelWithOtherRadii(structure, radii);
    py::gil_scoped_release release;
    return std::make_unique<cPdbPeptide>(*structure.peptide);
}

// A structure the settings do not fit (partners it lacks): the batch tool fails the input with
// this line.
void refuseIfAsked(const sAnalysisStage& stage)
{
    if (!stage.refusal)
        return;
    if (const QString refusal = stage.refusal(); !refusal.isEmpty())
        throw py::value_error(printableText(refusal).toStdString());
}

// A parameter file that cannot be opened is an OSError, every other problem a ValueError.
[[noreturn]] void raiseProblem(const sRunProblem& problem)
{
    const std::string text = printableText(problem.text()).toStdString();
    if (!problem.openFailure.isEmpty())
        raiseOSError(text);
    throw py::value_error(text);
}

// The per-atom, per-chain and whole-structure values of one mode, taken before the next mode
// overwrites them.
struct sModeValues {
    std::string residueCsv;
    std::vector<double> atomAsa, atomDepth, atomProtrusion;
    std::vector<std::array<double, 5>> chainAsa;
    std::array<double, 5> structureAsa {};
};

void takeValues(const cPdbPeptide& peptide, sModeValues& values)
{
    for (const cProteinChain& chain : peptide.chains) {
        values.chainAsa.push_back(
            { chain.asaTotal, chain.asaBackbone, chain.asaSideChain, chain.asaPolar, chain.asaNonPolar });
        for (unsigned r = 0; r < chain.residueCount; ++r) {
            const cChainResidue& residue = chain.residues[r];
            for (unsigned a = 0; a < residue.atomCount; ++a) {
                const cResidueAtom& atom = residue.atoms[a];
                values.atomAsa.push_back(atom.asa);
                values.atomDepth.push_back(atom.depthIndex);
                values.atomProtrusion.push_back(atom.protrusionIndex);
            }
        }
    }
    values.structureAsa
        = { peptide.asaTotal, peptide.asaBackbone, peptide.asaSideChain, peptide.asaPolar, peptide.asaNonPolar };
}

py::str latin1(const std::string& text)
{
    return py::reinterpret_steal<py::str>(
        PyUnicode_DecodeLatin1(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr));
}

// The names every row of a table of the analysis begins with.
struct sRowLabels {
    py::str sourceFile;
    py::str pdbId;
    std::vector<py::str> analysisTypes;
};

// source_file, pdb_id and analysis_type of rowsPerMode rows for each mode, mode after mode.
void addRowLabels(py::dict& columns, const sRowLabels& labels, std::size_t rowsPerMode)
{
    const std::size_t rows = rowsPerMode * labels.analysisTypes.size();
    columns["source_file"] = repeatedObjectColumn({ labels.sourceFile.ptr() }, rows);
    columns["pdb_id"] = repeatedObjectColumn({ labels.pdbId.ptr() }, rows);
    std::vector<PyObject*> types;
    for (const py::str& type : labels.analysisTypes)
        types.insert(types.end(), rowsPerMode, type.ptr());
    columns["analysis_type"] = repeatedObjectColumn(types, 1);
}

// The same column of every mode, mode after mode.
template <class Column> py::array_t<double> modesColumn(const std::vector<sModeValues>& modes, Column&& column)
{
    std::vector<double> values;
    for (const sModeValues& mode : modes) {
        const std::vector<double>& part = column(mode);
        values.insert(values.end(), part.begin(), part.end());
    }
    return arrayTaking(std::move(values));
}

const char* const asaEndings[] = { "total", "backbone", "side_chain", "polar", "non_polar" };

// How often the names of the atoms table look for Ctrl-C: a few milliseconds of names.
constexpr std::uint32_t residuesBetweenSignalChecks = 4096;

// The names are built while the run computes, which Ctrl-C stops: it is looked for between their
// steps too, so that a large structure stops within a second.
void raiseIfSignalled()
{
    if (PyErr_CheckSignals() != 0)
        throw py::error_already_set();
}

// The names of the atoms table, one row per atom and mode, pointing at one str per chain, residue
// and distinct atom name, so that a table of a million atoms does not hold millions of equal
// strings; and each row's atom_index. None of them depends on the values computed.
py::dict atomLabelColumns(const cPdbPeptide& peptide, const sRowLabels& labels)
{
    std::vector<py::str> residueChain, residueId, residueName, atomNames, atomIds;
    std::vector<std::uint32_t> atomResidue, atomNameCode;
    std::vector<std::size_t> atomIndex;
    std::unordered_map<std::string, std::uint32_t> nameCodes;
    for (const cProteinChain& chain : peptide.chains) {
        const py::str chainId = latin1(chain.chainId);
        for (unsigned r = 0; r < chain.residueCount; ++r) {
            const cChainResidue& residue = chain.residues[r];
            const auto row = static_cast<std::uint32_t>(residueChain.size());
            if (row % residuesBetweenSignalChecks == 0)
                raiseIfSignalled();
            residueChain.push_back(chainId);
            residueId.push_back(latin1(residue.residueId));
            residueName.push_back(latin1(residue.residueName));
            for (unsigned a = 0; a < residue.atomCount; ++a) {
                const cResidueAtom& atom = residue.atoms[a];
                const auto [code, added]
                    = nameCodes.try_emplace(atom.atomName, static_cast<std::uint32_t>(nameCodes.size()));
                if (added)
                    atomNames.push_back(latin1(atom.atomName));
                atomResidue.push_back(row);
                atomNameCode.push_back(code->second);
                atomIds.push_back(latin1(atom.atomId));
                atomIndex.push_back(static_cast<std::size_t>(&atom - peptide.atoms.data()));
            }
        }
    }
    const std::size_t atomCount = atomIndex.size();
    py::dict columns;
    raiseIfSignalled();
    addRowLabels(columns, labels, atomCount);
    const std::size_t modeCount = labels.analysisTypes.size();
    std::vector<PyObject*> pattern(atomCount);
    for (const auto& [name, residueColumn] : { std::pair { "chain", &residueChain },
             std::pair { "residue_id", &residueId }, std::pair { "residue_name", &residueName } }) {
        raiseIfSignalled();
        for (std::size_t k = 0; k < atomCount; ++k)
            pattern[k] = (*residueColumn)[atomResidue[k]].ptr();
        columns[name] = repeatedObjectColumn(pattern, modeCount);
    }
    raiseIfSignalled();
    std::vector<std::size_t> indices;
    indices.reserve(atomCount * modeCount);
    for (std::size_t m = 0; m < modeCount; ++m)
        indices.insert(indices.end(), atomIndex.begin(), atomIndex.end());
    columns["atom_index"] = arrayTaking(std::move(indices));
    for (std::size_t k = 0; k < atomCount; ++k)
        pattern[k] = atomNames[atomNameCode[k]].ptr();
    columns["atom_name"] = repeatedObjectColumn(pattern, modeCount);
    raiseIfSignalled();
    for (std::size_t k = 0; k < atomCount; ++k)
        pattern[k] = atomIds[k].ptr();
    columns["atom_id"] = repeatedObjectColumn(pattern, modeCount);
    return columns;
}

// The computed values of the atoms table, after its names.
void addAtomValues(py::dict& columns, const std::vector<sModeValues>& modes, const sStructureSettings& settings)
{
    if (settings.writeAsa)
        columns["asa"] = modesColumn(
            modes, [](const sModeValues& mode) -> auto& { return mode.atomAsa; });
    if (settings.calcDpx)
        columns["dpx"] = modesColumn(
            modes, [](const sModeValues& mode) -> auto& { return mode.atomDepth; });
    if (settings.calcCx)
        columns["cx"] = modesColumn(
            modes, [](const sModeValues& mode) -> auto& { return mode.atomProtrusion; });
}

// Each chain's area sums, one row per chain and mode.
py::dict chainTable(const cPdbPeptide& peptide, const std::vector<sModeValues>& modes, const sRowLabels& labels,
    const sStructureSettings& settings)
{
    std::vector<py::str> chainIds;
    for (const cProteinChain& chain : peptide.chains)
        chainIds.push_back(latin1(chain.chainId));
    const std::size_t chainCount = chainIds.size();
    py::dict columns;
    addRowLabels(columns, labels, chainCount);
    std::vector<PyObject*> pattern;
    for (const py::str& chainId : chainIds)
        pattern.push_back(chainId.ptr());
    columns["chain"] = repeatedObjectColumn(pattern, modes.size());
    if (settings.writeAsa) {
        for (std::size_t k = 0; k < 5; ++k) {
            std::vector<double> sums;
            for (const sModeValues& mode : modes)
                for (const auto& chainSums : mode.chainAsa)
                    sums.push_back(chainSums[k]);
            columns[py::str(std::string("asa_") + asaEndings[k])] = arrayTaking(std::move(sums));
        }
    }
    return columns;
}

// The whole structure's area sums, one row per mode.
py::dict structureTable(
    const std::vector<sModeValues>& modes, const sRowLabels& labels, const sStructureSettings& settings)
{
    py::dict columns;
    addRowLabels(columns, labels, 1);
    if (settings.writeAsa) {
        for (std::size_t k = 0; k < 5; ++k) {
            std::vector<double> sums;
            for (const sModeValues& mode : modes)
                sums.push_back(mode.structureAsa[k]);
            columns[py::str(std::string("asa_") + asaEndings[k])] = arrayTaking(std::move(sums));
        }
    }
    return columns;
}

py::dict analyse(const std::shared_ptr<sPyStructure>& structure, bool asa, bool rasa, bool dpx, bool cx,
    bool hydrophobicity, bool bound, bool unbound, double probe, double slice, double cxThreshold, double cxVolume,
    const py::object& radiiObject, const py::object& standardAsaObject, const py::object& hydrophobicityScale,
    long threads)
{
    const unsigned threadCount = resolveThreadCount(threads);
    sKeywordValues keywords { "analyse", {} };
    keywords.flag("calc_asa", "asa", asa);
    keywords.flag("write_asa", "asa", asa);
    keywords.flag("calc_rasa", "rasa", rasa);
    keywords.flag("calc_dpx", "dpx", dpx);
    keywords.flag("calc_cx", "cx", cx);
    keywords.flag("calc_hydro", "hydrophobicity", hydrophobicity);
    keywords.flag("analyze_bound", "bound", bound);
    keywords.flag("analyze_unbound", "unbound", unbound);
    keywords.number("r_solvent", "probe", probe);
    keywords.number("z_slice", "slice", slice);
    keywords.number("cx_threshold", "cx_threshold", cxThreshold);
    keywords.number("cx_volume", "cx_volume", cxVolume);
    keywords.path("radii_filename", "radii", radiiObject);
    keywords.path("standard_asa", "standard_asa", standardAsaObject);
    keywords.path("hydro_file", "hydrophobicity_scale", hydrophobicityScale);
    keywords.flag("write_csv", "", true);

    sStructureSettings settings;
    QString error;
    if (!applySettingValues(keywords.values, settings, error))
        throw py::value_error(printableText(error).toStdString());
    // The files the batch tool takes when none is named: the structure's own radii, the bundled
    // standard areas and hydrophobicity scale.
    const bool radiiGiven = !radiiObject.is_none();
    if (!radiiGiven)
        settings.radiiFilename
            = structure->radiiFile.empty() ? qPath(bundledParameterFile("protor.radii")) : qPath(structure->radiiFile);
    if (settings.standardAsa.isEmpty())
        settings.standardAsa = qPath(bundledParameterFile("standard.asa"));
    if (settings.hydroFile.isEmpty())
        settings.hydroFile = qPath(bundledParameterFile("kyte_doolittle.hpb"));
    // Nothing is written there; the run's checks want a folder.
    settings.outputDir = QDir::tempPath();
    sConfiguredStructureRun configured;
    if (const std::optional<sRunProblem> problem = configureStructureRun(settings, 1, configured))
        raiseProblem(*problem);

    // The structure as read: the one given, or its model read again with other radii. The run
    // computes on a copy (Python keeps its own unchanged).
    std::unique_ptr<cPdbPeptide> reread;
    if (!sameRadiiFile(*structure, settings.radiiFilename, radiiGiven))
        reread = modelWithOtherRadii(*structure, configured.radii);
    const cPdbPeptide& asRead = reread ? *reread : *structure->peptide;
    const QString sourcePath = qPath(structure->path);
    cStructureRunInMemory run;
    run.setConfiguration(std::make_shared<const sConfiguredStructureRun>(std::move(configured)));
    run.setInputFiles({ sourcePath });
    run.setComputeThreadCount(threadCount);

    // The file's name as the file system's bytes, a name that is not UTF-8 included, as os.fsdecode
    // gives it.
    const std::string sourceBytes = resultPathText(sourcePath);
    sRowLabels labels { py::reinterpret_steal<py::str>(PyUnicode_DecodeUTF8(
                            sourceBytes.data(), static_cast<Py_ssize_t>(sourceBytes.size()), "surrogateescape")),
        latin1(asRead.pdbId), {} };
    if (!labels.sourceFile)
        throw py::error_already_set();
    // The modes of the run's plan, in its order.
    if (settings.analyzeBound)
        labels.analysisTypes.emplace_back("bound");
    if (settings.analyzeUnbound)
        labels.analysisTypes.emplace_back("unbound");

    std::vector<sModeValues> modes;
    py::dict atoms;
    const sInputSource source { sourcePath, structure->format };
    runInterruptibly(
        [&](const sComputeOptions& options) {
            cPdbPeptide peptide(asRead);
            std::vector<sAnalysisStage> stages = run.plan(peptide, source, QString());
            for (std::size_t s = 0; s < stages.size(); ++s) {
                stages[s].compute(peptide, options);
                if (options.isCancelled())
                    return;
                refuseIfAsked(stages[s]);
                sModeValues& values = modes.emplace_back();
                for (const sResultFile& file : stages[s].resultFiles) {
                    std::ostringstream text;
                    file.write(text);
                    values.residueCsv = std::move(text).str();
                }
                takeValues(peptide, values);
            }
        },
        threadCount, asRead.atoms.size() < 2000,
        // The atoms' names meanwhile, from the structure as read, which no call writes to.
        [&] { atoms = atomLabelColumns(asRead, labels); });
    if (modes.size() != labels.analysisTypes.size())
        throw std::logic_error("the structure run planned other modes than its settings name");

    py::list modeList;
    for (std::size_t m = 0; m < modes.size(); ++m) {
        py::dict mode;
        mode["analysis_type"] = labels.analysisTypes[m];
        mode["residues_csv"] = py::bytes(modes[m].residueCsv);
        modeList.append(mode);
    }
    addAtomValues(atoms, modes, settings);
    py::dict result;
    result["modes"] = modeList;
    result["atoms"] = atoms;
    result["chains"] = chainTable(asRead, modes, labels, settings);
    result["structure"] = structureTable(modes, labels, settings);
    return result;
}

int criterionNumber(const py::object& criterion)
{
    if (py::isinstance<py::str>(criterion)) {
        const std::string name = criterion.cast<std::string>();
        if (name == "distance")
            return criterionMaximumDistance;
        if (name == "vdw")
            return criterionVanDerWaals;
        if (name == "asa_change")
            return criterionAsaChange;
        if (name == "atom_pairs")
            return criterionAtomPairs;
        throw py::value_error("criterion must be \"distance\", \"vdw\", \"asa_change\" or \"atom_pairs\" (or 1 to 4), "
                              "not \""
            + name + "\"");
    }
    if (py::isinstance<py::int_>(criterion) && !py::isinstance<py::bool_>(criterion))
        return criterion.cast<int>();
    throw py::value_error("criterion must be a name or a number from 1 to 4");
}

py::dict interaction(const std::shared_ptr<sPyStructure>& structure, const std::string& tables,
    const py::object& criterion, const py::object& threshold, double deltaAsa, double probe, double slice,
    const py::object& radiiObject, const py::object& contactTable, const py::object& partners, double interfaceMinDelta,
    long threads)
{
    const bool interfaces = tables == "interfaces";
    const unsigned threadCount = resolveThreadCount(threads);
    const int number = criterionNumber(criterion);
    sKeywordValues keywords { interfaces ? "interfaces" : "contacts", {} };
    keywords.add("contact_criterion", "criterion", QString::number(number));
    if (!threshold.is_none())
        keywords.number("threshold", "threshold", threshold.cast<double>());
    keywords.number("delta_asa", "delta_asa", deltaAsa);
    keywords.number("r_solvent", "probe", probe);
    keywords.number("z_slice", "slice", slice);
    keywords.path("radii_filename", "radii", radiiObject);
    keywords.flag("write_contacts", "", !interfaces);
    keywords.flag("write_binding_residues", "", !interfaces);
    keywords.flag("write_binding_state", "", !interfaces);
    keywords.flag("write_csv", "", true);
    if (interfaces) {
        keywords.flag("write_interfaces", "", true);
        keywords.number("interface_min_delta", "min_delta", interfaceMinDelta);
        if (!partners.is_none())
            keywords.add("partners", "partners", QString::fromStdString(py::str(partners).cast<std::string>()));
    }

    sInteractionSettings settings;
    QString error;
    if (!applySettingValues(keywords.values, settings, error))
        throw py::value_error(printableText(error).toStdString());
    const bool radiiGiven = !radiiObject.is_none();
    if (!radiiGiven)
        settings.radiiFilename
            = structure->radiiFile.empty() ? qPath(bundledParameterFile("protor.radii")) : qPath(structure->radiiFile);
    const QString contactPath
        = contactTable.is_none() ? qPath(bundledParameterFile("aa_contacts.txt")) : qPath(pathArgument(contactTable));
    settings.outputDir = QDir::tempPath();
    sConfiguredInteractionRun configured;
    if (const std::optional<sRunProblem> problem = configureInteractionRun(settings, 1, contactPath, configured))
        raiseProblem(*problem);

    std::unique_ptr<cPdbPeptide> peptide
        = workingCopy(*structure, settings.radiiFilename, configured.radii, radiiGiven);
    const QString sourcePath = qPath(structure->path);
    cInteractionRunInMemory run;
    run.setConfiguration(std::make_shared<const sConfiguredInteractionRun>(std::move(configured)));
    run.setInputFiles({ sourcePath });
    run.setComputeThreadCount(threadCount);

    std::vector<std::pair<std::string, std::string>> texts;
    const sInputSource source { sourcePath, structure->format };
    runInterruptibly(
        [&](const sComputeOptions& options) {
            for (sAnalysisStage& stage : run.plan(*peptide, source, QString())) {
                stage.compute(*peptide, options);
                if (options.isCancelled())
                    return;
                refuseIfAsked(stage);
                for (const sResultFile& file : stage.resultFiles) {
                    std::ostringstream text;
                    file.write(text);
                    // "_contacts.csv" and the like: the table's name.
                    QString name = file.fileName.mid(1);
                    name.chop(4);
                    texts.emplace_back(name.toStdString(), std::move(text).str());
                }
            }
        },
        threadCount, peptide->atoms.size() < 2000);

    py::dict result;
    for (const auto& [name, text] : texts)
        result[py::str(name)] = py::bytes(text);
    result["criterion"] = number;
    return result;
}

} // namespace

void bindAnalyses(py::module_& module)
{
    module.def("_csv_columns", &csvColumns, py::arg("tables"), py::arg("text_columns"), py::arg("integer_columns"),
        py::arg("threads") = 0);
    // The defaults of the settings structs, which the package's signatures show.
    module.def("_defaults", [] {
        const sStructureSettings structure;
        const sInteractionSettings interactionSettings;
        py::dict defaults;
        defaults["probe"] = structure.slice.probeRadius;
        defaults["slice"] = structure.slice.sliceThickness;
        defaults["cx_threshold"] = structure.cxThreshold;
        defaults["cx_volume"] = structure.cxVolume;
        defaults["delta_asa"] = interactionSettings.deltaAsa;
        defaults["interface_min_delta"] = interactionSettings.interfaceMinDelta;
        return defaults;
    });
    module.def("_analyse", &analyse, py::arg("structure"), py::kw_only(), py::arg("asa"), py::arg("rasa"),
        py::arg("dpx"), py::arg("cx"), py::arg("hydrophobicity"), py::arg("bound"), py::arg("unbound"),
        py::arg("probe"), py::arg("slice"), py::arg("cx_threshold"), py::arg("cx_volume"), py::arg("radii"),
        py::arg("standard_asa"), py::arg("hydrophobicity_scale"), py::arg("threads"));
    module.def("_interaction", &interaction, py::arg("structure"), py::kw_only(), py::arg("tables"),
        py::arg("criterion"), py::arg("threshold"), py::arg("delta_asa"), py::arg("probe"), py::arg("slice"),
        py::arg("radii"), py::arg("contact_table"), py::arg("partners"), py::arg("interface_min_delta"),
        py::arg("threads"));
}
