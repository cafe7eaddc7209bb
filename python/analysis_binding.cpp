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

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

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

// The structure the analysis runs on: a copy of the one given (Python keeps its own unchanged),
// or its model read again when other radii are asked for.
std::unique_ptr<cPdbPeptide> workingCopy(
    const sPyStructure& structure, const QString& radiiFile, const tRadiiTable& radii, bool radiiGiven)
{
    const bool sameRadii
        = !radiiGiven || (!structure.radiiFile.empty() && samePath(qPath(structure.radiiFile), radiiFile));
    if (sameRadii)
        return std::make_unique<cPdbPeptide>(*structure.peptide);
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
    std::string analysisType;
    std::string residueCsv;
    std::vector<double> atomAsa, atomDepth, atomProtrusion;
    std::vector<std::string> chainId;
    std::vector<std::array<double, 5>> chainAsa;
    std::array<double, 5> structureAsa {};
};

void takeValues(const cPdbPeptide& peptide, sModeValues& values)
{
    for (const cProteinChain& chain : peptide.chains) {
        values.chainId.push_back(chain.chainId);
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

template <typename T> py::array_t<T> array(const std::vector<T>& values)
{
    return py::array_t<T>(static_cast<py::ssize_t>(values.size()), values.data());
}

py::str latin1(const std::string& text)
{
    return py::reinterpret_steal<py::str>(
        PyUnicode_DecodeLatin1(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr));
}

// The names of the atoms table, the same in every mode, in the order of the rows: each atom's
// residue as a row of the residue names, and each atom's name as an entry of the distinct names,
// so that a table of a million atoms does not hold millions of equal strings.
py::dict atomLabels(const cPdbPeptide& peptide)
{
    py::list residueChain, residueId, residueName, atomNames, atomIds;
    std::vector<std::uint32_t> atomResidue, atomNameCode;
    std::vector<std::size_t> atomIndex;
    std::map<std::string, std::uint32_t> nameCodes;
    for (const cProteinChain& chain : peptide.chains) {
        const py::str chainId = latin1(chain.chainId);
        for (unsigned r = 0; r < chain.residueCount; ++r) {
            const cChainResidue& residue = chain.residues[r];
            const auto row = static_cast<std::uint32_t>(py::len(residueChain));
            residueChain.append(chainId);
            residueId.append(latin1(residue.residueId));
            residueName.append(latin1(residue.residueName));
            for (unsigned a = 0; a < residue.atomCount; ++a) {
                const cResidueAtom& atom = residue.atoms[a];
                auto [code, added] = nameCodes.try_emplace(atom.atomName, static_cast<std::uint32_t>(nameCodes.size()));
                if (added)
                    atomNames.append(latin1(atom.atomName));
                atomResidue.push_back(row);
                atomNameCode.push_back(code->second);
                atomIds.append(latin1(atom.atomId));
                atomIndex.push_back(static_cast<std::size_t>(&atom - peptide.atoms.data()));
            }
        }
    }
    py::dict labels;
    labels["residue_chain"] = residueChain;
    labels["residue_id"] = residueId;
    labels["residue_name"] = residueName;
    labels["atom_residue"] = array(atomResidue);
    labels["atom_names"] = atomNames;
    labels["atom_name_code"] = array(atomNameCode);
    labels["atom_id"] = atomIds;
    labels["atom_index"] = array(atomIndex);
    return labels;
}

py::list latin1List(const std::vector<std::string>& texts)
{
    py::list list;
    for (const std::string& text : texts)
        list.append(py::reinterpret_steal<py::str>(
            PyUnicode_DecodeLatin1(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr)));
    return list;
}

const char* const asaEndings[] = { "total", "backbone", "side_chain", "polar", "non_polar" };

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

    std::unique_ptr<cPdbPeptide> peptide
        = workingCopy(*structure, settings.radiiFilename, configured.radii, radiiGiven);
    const QString sourcePath = qPath(structure->path);
    cStructureRunInMemory run;
    run.setConfiguration(std::make_shared<const sConfiguredStructureRun>(std::move(configured)));
    run.setInputFiles({ sourcePath });
    run.setComputeThreadCount(threadCount);

    std::vector<sModeValues> modes;
    const sInputSource source { sourcePath, structure->format };
    runInterruptibly(
        [&](const sComputeOptions& options) {
            std::vector<sAnalysisStage> stages = run.plan(*peptide, source, QString());
            for (std::size_t s = 0; s < stages.size(); ++s) {
                stages[s].compute(*peptide, options);
                if (options.isCancelled())
                    return;
                refuseIfAsked(stages[s]);
                sModeValues& values = modes.emplace_back();
                values.analysisType = bound && s == 0 ? "bound" : "unbound";
                for (const sResultFile& file : stages[s].resultFiles) {
                    std::ostringstream text;
                    file.write(text);
                    values.residueCsv = std::move(text).str();
                }
                takeValues(*peptide, values);
            }
        },
        threadCount, peptide->atoms.size() < 2000);

    py::list modeList;
    for (const sModeValues& values : modes) {
        py::dict mode;
        mode["analysis_type"] = values.analysisType;
        mode["residues_csv"] = py::bytes(values.residueCsv);
        py::dict atoms;
        if (settings.writeAsa)
            atoms["asa"] = array(values.atomAsa);
        if (settings.calcDpx)
            atoms["dpx"] = array(values.atomDepth);
        if (settings.calcCx)
            atoms["cx"] = array(values.atomProtrusion);
        mode["atoms"] = atoms;
        py::dict chains;
        chains["chain"] = latin1List(values.chainId);
        py::dict whole;
        if (settings.writeAsa) {
            for (std::size_t k = 0; k < 5; ++k) {
                std::vector<double> column;
                for (const auto& sums : values.chainAsa)
                    column.push_back(sums[k]);
                chains[py::str(std::string("asa_") + asaEndings[k])] = array(column);
                whole[py::str(std::string("asa_") + asaEndings[k])] = values.structureAsa[k];
            }
        }
        mode["chains"] = chains;
        mode["structure"] = whole;
        modeList.append(mode);
    }
    py::dict result;
    result["modes"] = modeList;
    result["atom_labels"] = atomLabels(*peptide);
    result["source_file"] = py::bytes(resultPathText(sourcePath));
    result["pdb_id"] = latin1List({ peptide->pdbId })[0];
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

// The fields of an RFC 4180 table with CRLF record ends, as the CSV writer writes them: views
// into the text, or into unquoted copies kept in `unquoted` for fields in quotes.
std::vector<std::vector<std::string_view>> csvRecords(std::string_view text, std::deque<std::string>& unquoted)
{
    std::vector<std::vector<std::string_view>> records;
    std::size_t at = 0;
    while (at < text.size()) {
        std::vector<std::string_view>& fields = records.emplace_back();
        if (records.size() > 1)
            fields.reserve(records.front().size());
        for (;;) {
            if (at < text.size() && text[at] == '"') {
                std::string& field = unquoted.emplace_back();
                for (++at; at < text.size(); ++at) {
                    if (text[at] != '"') {
                        field += text[at];
                    } else if (at + 1 < text.size() && text[at + 1] == '"') {
                        field += '"';
                        ++at;
                    } else {
                        ++at;
                        break;
                    }
                }
                fields.push_back(field);
            } else {
                const std::size_t end = text.find_first_of(",\r", at);
                const std::size_t stop = end == std::string_view::npos ? text.size() : end;
                fields.push_back(text.substr(at, stop - at));
                at = stop;
            }
            if (at < text.size() && text[at] == ',') {
                ++at;
                continue;
            }
            // The CRLF that ends the record.
            at = std::min(text.size(), at + 2);
            break;
        }
    }
    return records;
}

double cellNumber(std::string_view cell, const std::string& column)
{
    if (cell.empty())
        return std::numeric_limits<double>::quiet_NaN();
    double value = 0;
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    if (error != std::errc() || end != cell.data() + cell.size())
        throw py::value_error("column " + column + " holds \"" + std::string(cell) + "\", which is not a number");
    return value;
}

// A CSV table of the runs by columns: the names of textColumns as str, those of integerColumns
// as int64, every other as float64 read back to the same double (an empty cell is NaN). A count
// column with an empty cell (residue contacts under a criterion that pairs no residues) is
// float64 too, with NaN there.
py::tuple csvColumns(
    const py::bytes& table, const std::set<std::string>& textColumns, const std::set<std::string>& integerColumns)
{
    const std::string_view text(table);
    std::deque<std::string> unquoted;
    const std::vector<std::vector<std::string_view>> records = csvRecords(text, unquoted);
    if (records.empty())
        throw py::value_error("a CSV table without its header");
    std::vector<std::string> header(records[0].begin(), records[0].end());
    const std::size_t rowCount = records.size() - 1;
    py::dict columns;
    for (std::size_t c = 0; c < header.size(); ++c) {
        const std::string& name = header[c];
        if (textColumns.count(name)) {
            py::list cells;
            for (std::size_t r = 1; r <= rowCount; ++r)
                cells.append(py::str(records[r].at(c).data(), records[r].at(c).size()));
            columns[py::str(name)] = cells;
        } else if (integerColumns.count(name)
            && std::none_of(records.begin() + 1, records.end(),
                [c](const std::vector<std::string_view>& record) { return record.at(c).empty(); })) {
            py::array_t<std::int64_t> cells(static_cast<py::ssize_t>(rowCount));
            for (std::size_t r = 1; r <= rowCount; ++r)
                cells.mutable_at(r - 1) = static_cast<std::int64_t>(cellNumber(records[r].at(c), name));
            columns[py::str(name)] = cells;
        } else {
            py::array_t<double> cells(static_cast<py::ssize_t>(rowCount));
            for (std::size_t r = 1; r <= rowCount; ++r)
                cells.mutable_at(r - 1) = cellNumber(records[r].at(c), name);
            columns[py::str(name)] = cells;
        }
    }
    return py::make_tuple(py::cast(header), columns);
}

} // namespace

void bindAnalyses(py::module_& module)
{
    module.def("_csv_columns", &csvColumns, py::arg("table"), py::arg("text_columns"), py::arg("integer_columns"));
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
