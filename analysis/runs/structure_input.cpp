// SPDX-License-Identifier: GPL-3.0-or-later
#include "structure_input.h"

#include "mmcif_reader.h"
#include "path_bytes.h"
#include "status_texts.h"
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
    std::string reason;
    if (const unsigned errorLine
        = structure->loadFromStream(source, radii, read.radiiNotFound, options.rules, modelIndex,
            static_cast<std::size_t>(
                std::min<std::uint64_t>(options.expectedBytes, std::numeric_limits<std::size_t>::max())),
            &reason, options.compute);
        errorLine != 0) {
        read.error = pdbErrorText(path, errorLine);
        if (!reason.empty())
            read.error += QStringLiteral(": ") + QString::fromStdString(reason);
        read.models.clear();
        return false;
    }
    if (structure->atoms.empty()) {
        // A stopped read leaves no atoms; the run says that it was stopped.
        read.error = options.compute.isCancelled() ? QString() : noAtomsText(path);
        read.models.clear();
        return false;
    }
    // With every model read, each carries its number (the _m2 of the result names) into the
    // documents.
    if (options.allModels)
        structure->modelNumber = static_cast<unsigned>(read.models.size() + 1);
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

// The head already read, then the rest of the stream.
std::unique_ptr<std::istream> restartedStream(
    std::istream& input, std::string head, std::unique_ptr<cPrefixedBuffer>& prefixed)
{
    prefixed = std::make_unique<cPrefixedBuffer>(std::move(head), input);
    return std::make_unique<std::istream>(prefixed.get());
}

void readMmcif(std::istream& input, std::string head, const QString& path, const tRadiiTable& radii,
    const sStructureReadOptions& options, sStructureModels& read)
{
    std::unique_ptr<cPrefixedBuffer> prefixed;
    const std::unique_ptr<std::istream> source = restartedStream(input, std::move(head), prefixed);
    cMmcifFile file;
    sStructureReadError error;
    if (!file.parse(*source, error, options.compute, options.expectedBytes)) {
        // A stopped read leaves no atoms; the run says that it was stopped.
        if (!error.message.empty() || !options.compute.isCancelled())
            read.error = mmcifErrorText(path, error.line, QString::fromStdString(error.message));
        return;
    }
    if (file.blockCount() > 1)
        read.warnings << severalBlocksText(path, QString::fromStdString(file.blockName()), file.blockCount());
    const std::size_t modelCount = options.allModels ? file.modelCount() : std::min<std::size_t>(file.modelCount(), 1);
    for (std::size_t model = 0; model < modelCount; ++model) {
        auto structure = std::make_unique<cPdbPeptide>();
        if (!file.loadModel(model, *structure, radii, read.radiiNotFound, error, options.rules, options.compute)) {
            // Stopped while building: no error of its own, as for a stopped read.
            if (!error.message.empty() || !options.compute.isCancelled())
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
        if (options.allModels)
            structure->modelNumber = static_cast<unsigned>(read.models.size() + 1);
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
        read.error = notStructureText(path, head);
        break;
    }
    return read;
}

std::size_t structureModelCount(std::istream& input)
{
    std::string head = headOf(input);
    const eStructureFormat format = detectStructureFormat(head);
    if (format == eStructureFormat::unknown)
        return 0;
    if (format == eStructureFormat::pdb) {
        head.append(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
        return pdbModelCount(head);
    }
    std::unique_ptr<cPrefixedBuffer> prefixed;
    const std::unique_ptr<std::istream> source = restartedStream(input, std::move(head), prefixed);
    cMmcifFile file;
    sStructureReadError error;
    return file.parse(*source, error) ? file.modelCount() : 0;
}

std::unique_ptr<cInputStream> openStructureFile(const QString& path, QString* reason)
{
    std::string why;
    std::unique_ptr<cInputStream> input = openStructureInput(toLocal8BitPath(path), why);
    if (!input && reason)
        *reason = QString::fromStdString(why);
    return input;
}

sStructureModels readInput(const QString& path, const tRadiiTable& radii, const std::function<void()>& opened,
    const sStructureReadOptions& options)
{
    QString reason;
    std::unique_ptr<cInputStream> input = openStructureFile(path, &reason);
    if (!input) {
        sStructureModels read;
        read.error = couldNotOpenText(path);
        // Pipes, devices and folders are refused by this program, not by the system: the line
        // says so in every case.
        if (reason == QLatin1String("Not a regular file") || reason == QLatin1String("Is a directory"))
            read.error += QStringLiteral(": ") + reason;
        else
            read.reason = reason;
        return read;
    }
    opened();
    sStructureReadOptions sized = options;
    sized.expectedBytes = input->expectedBytes();
    sStructureModels read = readStructureModels(*input, path, radii, sized);
    // The rest of a compressed file is decompressed too, whether the reading stopped at an END
    // record or at a line it refused: the end marker, the checksum and any bytes after the stream
    // are checked, and a refusal whose cause is a damaged archive is reported as that.
    if (input->compressed())
        input->drain();
    // A damaged archive, one past the decompression cap or a failing disk ends the stream early:
    // what was read would pass for a smaller structure.
    if (input->overlongLine() != 0) {
        read.models.clear();
        read.error = structureErrorText(read.format, path, static_cast<unsigned>(input->overlongLine()))
            + QStringLiteral(": the line is longer than 1 MiB");
        return read;
    }
    if (!input->failure().empty()) {
        read.models.clear();
        read.error = couldNotOpenText(path) + QStringLiteral(": ") + QString::fromStdString(input->failure());
    }
    return read;
}

std::size_t inputModelCount(const QString& path)
{
    std::unique_ptr<cInputStream> input = openStructureFile(path);
    if (!input)
        return 0;
    const std::size_t models = structureModelCount(*input);
    return input->overlongLine() == 0 && input->failure().empty() ? models : 0;
}
