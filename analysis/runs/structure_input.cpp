// SPDX-License-Identifier: GPL-3.0-or-later
#include "structure_input.h"

#include "mmcif_reader.h"
#include "run_common.h"
#include "structure_format.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <sstream>
#include <vector>

namespace {

// The bytes read to tell the format, then the rest of the stream: a stream that cannot seek back
// (one decompressed as it is read) is still read from its first byte.
class cPrefixedBuffer : public std::streambuf {
public:
    cPrefixedBuffer(std::string prefix, std::istream& rest)
        : prefix(std::move(prefix))
        , rest(rest)
        , chunk(1 << 16)
    {
        char* begin = this->prefix.data();
        setg(begin, begin, begin + this->prefix.size());
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        rest.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const std::streamsize read = rest.gcount();
        if (read <= 0)
            return traits_type::eof();
        setg(chunk.data(), chunk.data(), chunk.data() + read);
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string prefix;
    std::istream& rest;
    std::vector<char> chunk;
};

std::string headOf(std::istream& input)
{
    std::string head(structureFormatHeadBytes, '\0');
    input.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(input.gcount(), 0)));
    return head;
}

// MODEL records that open a model; a file without any holds one model.
std::size_t pdbModelCount(const std::string& text)
{
    std::size_t models = 0;
    for (std::size_t start = 0; start < text.size();) {
        if (text.compare(start, 6, "MODEL ") == 0)
            ++models;
        const std::size_t lineFeed = text.find('\n', start);
        if (lineFeed == std::string::npos)
            break;
        start = lineFeed + 1;
    }
    return std::max<std::size_t>(models, 1);
}

bool readPdbModel(std::istream& source, const QString& path, const tRadiiTable& radii,
    const sStructureReadOptions& options, std::size_t modelIndex, sStructureModels& read)
{
    auto structure = std::make_unique<cPdbPeptide>();
    if (const unsigned errorLine
        = structure->loadFromStream(source, radii, read.radiiNotFound, options.rules, modelIndex,
            static_cast<std::size_t>(
                std::min<std::uint64_t>(options.expectedBytes, std::numeric_limits<std::size_t>::max())));
        errorLine != 0) {
        read.error = pdbErrorText(path, errorLine);
        read.models.clear();
        return false;
    }
    if (structure->atoms.empty()) {
        read.error = noAtomsText(path);
        read.models.clear();
        return false;
    }
    read.models.push_back(std::move(structure));
    return true;
}

void readPdb(std::istream& input, std::string head, const QString& path, const tRadiiTable& radii,
    const sStructureReadOptions& options, sStructureModels& read)
{
    if (options.allModels) {
        // Each model is read from the whole text again; ensembles are small.
        std::string text = std::move(head);
        text.append(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
        const std::size_t models = pdbModelCount(text);
        for (std::size_t model = 0; model < models; ++model) {
            std::istringstream source(text);
            if (!readPdbModel(source, path, radii, options, model, read))
                return;
        }
        return;
    }
    // A stream that cannot seek back (one decompressed while read) goes on after the head.
    input.clear();
    std::unique_ptr<cPrefixedBuffer> prefixed;
    std::unique_ptr<std::istream> chained;
    std::istream* source = &input;
    if (!input.seekg(0)) {
        input.clear();
        prefixed = std::make_unique<cPrefixedBuffer>(std::move(head), input);
        chained = std::make_unique<std::istream>(prefixed.get());
        source = chained.get();
    }
    readPdbModel(*source, path, radii, options, 0, read);
}

void readMmcif(std::istream& input, std::string text, const QString& path, const tRadiiTable& radii,
    const sStructureReadOptions& options, sStructureModels& read)
{
    text.append(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
    cMmcifFile file;
    sStructureReadError error;
    if (!file.parse(std::move(text), error)) {
        read.error = mmcifErrorText(path, error.line, QString::fromStdString(error.message));
        return;
    }
    const std::size_t modelCount = options.allModels ? file.modelCount() : std::min<std::size_t>(file.modelCount(), 1);
    for (std::size_t model = 0; model < modelCount; ++model) {
        auto structure = std::make_unique<cPdbPeptide>();
        if (!file.loadModel(model, *structure, radii, read.radiiNotFound, error, options.rules)) {
            read.error = mmcifErrorText(path, error.line, QString::fromStdString(error.message));
            read.models.clear();
            return;
        }
        // A model of HETATM records only has nothing to analyse, as in a PDB file.
        if (structure->atoms.empty()) {
            read.error = noMmcifAtomsText(path);
            read.models.clear();
            return;
        }
        read.models.push_back(std::move(structure));
    }
    if (read.models.empty())
        read.error = noMmcifAtomsText(path);
}

} // namespace

sStructureModels readStructureModels(
    std::istream& input, const QString& path, const tRadiiTable& radii, const sStructureReadOptions& options)
{
    sStructureModels read;
    std::string head = headOf(input);
    read.format = detectStructureFormat(head);
    switch (read.format) {
    case eStructureFormat::mmcif:
        readMmcif(input, std::move(head), path, radii, options, read);
        break;
    case eStructureFormat::pdb:
        readPdb(input, std::move(head), path, radii, options, read);
        break;
    case eStructureFormat::unknown:
        read.error = notStructureText(path);
        break;
    }
    return read;
}

std::size_t structureModelCount(std::istream& input)
{
    std::string text = headOf(input);
    const eStructureFormat format = detectStructureFormat(text);
    if (format == eStructureFormat::unknown)
        return 0;
    text.append(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
    if (format == eStructureFormat::pdb)
        return pdbModelCount(text);
    cMmcifFile file;
    sStructureReadError error;
    return file.parse(std::move(text), error) ? file.modelCount() : 0;
}

QString notStructureText(const QString& path)
{
    return QStringLiteral("File ") + path + QStringLiteral(" is neither a PDB nor an mmCIF file");
}

QString mmcifErrorText(const QString& path, unsigned lineNumber, const QString& reason)
{
    QString text = QStringLiteral("There was an error in mmCIF file ") + path;
    if (lineNumber > 0)
        text += QStringLiteral(" at line ") + QString::number(lineNumber);
    return text + QStringLiteral(": ") + reason;
}

QString noMmcifAtomsText(const QString& path)
{
    return QStringLiteral("There are no ATOM records in mmCIF file ") + path;
}

QString modelResultSuffix(const sStructureReadOptions& options, std::size_t modelIndex)
{
    return options.allModels ? QStringLiteral("_m") + QString::number(modelIndex + 1) : QString();
}
