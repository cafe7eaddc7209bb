// SPDX-License-Identifier: GPL-3.0-or-later
// Files that appear whole or not at all: links at the final name are replaced and not followed,
// the previous file stays until the new one is complete, and a failure leaves no temporary file.
#include "atomic_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll().toStdString();
}

bool writeAtomically(const QString& path, const std::string& content)
{
    cAtomicFile file;
    if (!file.open(QFile::encodeName(path).toStdString()))
        return false;
    file.stream() << content;
    return file.commit();
}

// Every name in the folder, hidden ones included: a temporary file left behind shows here.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scratch.isValid()); }
    QString path(const char* name) const { return scratch.filePath(QString::fromLatin1(name)); }
    QTemporaryDir scratch;
};

TEST_F(AtomicFile, WritesUnderTheFinalNameOnlyOnCommit)
{
    const QString finalPath = path("B_T_bound.xml");
    cAtomicFile file;
    ASSERT_TRUE(file.open(finalPath.toStdString())) << file.errorText();
    // The temporary name is hidden, beside the final one, and says what it will become.
    const QString temporary = QString::fromStdString(file.temporaryPath());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\.B_T_bound\\.xml\\.tmp-[A-Za-z0-9]{6}$"))
                    .match(QFileInfo(temporary).fileName())
                    .hasMatch())
        << temporary.toStdString();
    EXPECT_EQ(QFileInfo(temporary).absolutePath(), QFileInfo(finalPath).absolutePath());
    file.stream() << std::string(200000, 'x') << "end";
    EXPECT_FALSE(QFileInfo::exists(finalPath));
    ASSERT_TRUE(file.commit()) << file.errorText();
    EXPECT_EQ(readAll(finalPath), std::string(200000, 'x') + "end");
    EXPECT_EQ(namesIn(scratch.path()), QStringList { QStringLiteral("B_T_bound.xml") });
}

TEST_F(AtomicFile, AbandonedFileLeavesThePreviousOneAndNoTemporary)
{
    const QString finalPath = path("result.tbl");
    ASSERT_TRUE(writeAtomically(finalPath, "old complete"));
    {
        cAtomicFile file;
        ASSERT_TRUE(file.open(finalPath.toStdString()));
        file.stream() << "new but cut";
    }
    EXPECT_EQ(readAll(finalPath), "old complete");
    cAtomicFile file;
    ASSERT_TRUE(file.open(finalPath.toStdString()));
    file.stream() << "new but stopped";
    file.abandon();
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(readAll(finalPath), "old complete");
    EXPECT_EQ(namesIn(scratch.path()), QStringList { QStringLiteral("result.tbl") });
}

// A link named like a result must not carry the result out of the folder.
TEST_F(AtomicFile, LinkAtTheFinalNameIsReplacedNotFollowed)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString target = elsewhere.filePath(QStringLiteral("precious.txt"));
    const QString missingTarget = elsewhere.filePath(QStringLiteral("never-created.txt"));
    ASSERT_TRUE(writeAtomically(target, "precious"));
    ASSERT_EQ(::symlink(target.toLocal8Bit().constData(), path("live.xml").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink(missingTarget.toLocal8Bit().constData(), path("dangling.xml").toLocal8Bit().constData()), 0);

    for (const char* name : { "live.xml", "dangling.xml" }) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(writeAtomically(path(name), "result"));
        EXPECT_FALSE(QFileInfo(path(name)).isSymLink());
        EXPECT_EQ(readAll(path(name)), "result");
    }
    EXPECT_EQ(readAll(target), "precious");
    EXPECT_FALSE(QFileInfo::exists(missingTarget));
}

// Renaming over a folder, a pipe or a device would destroy it; such a name is refused.
TEST_F(AtomicFile, RefusesFinalNamesThatAreNotFiles)
{
    ASSERT_TRUE(QDir(scratch.path()).mkdir(QStringLiteral("folder.xml")));
    ASSERT_EQ(::mkfifo(path("pipe.xml").toLocal8Bit().constData(), 0600), 0);
    struct sCase {
        QString name;
        std::string reason;
    };
    const sCase cases[] = {
        { path("folder.xml"), "Is a directory" },
        { path("pipe.xml"), "Not a regular file" },
        { path("missing/result.xml"), "No such file or directory" },
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name.toStdString());
        cAtomicFile file;
        EXPECT_FALSE(file.open(row.name.toStdString()));
        EXPECT_EQ(file.errorText(), row.reason);
    }
    EXPECT_TRUE(QFileInfo(path("folder.xml")).isDir());
    struct stat status { };
    ASSERT_EQ(::lstat(path("pipe.xml").toLocal8Bit().constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(namesIn(scratch.path()), (QStringList { QStringLiteral("folder.xml"), QStringLiteral("pipe.xml") }));
}

TEST_F(AtomicFile, PendingTemporaryFilesAreRemovedOnRequest)
{
    cAtomicFile first;
    cAtomicFile second;
    ASSERT_TRUE(first.open(path("a.xml").toStdString()));
    ASSERT_TRUE(second.open(path("b.xml").toStdString()));
    EXPECT_EQ(namesIn(scratch.path()).size(), 2);
    removePendingTemporaryFiles();
    EXPECT_TRUE(namesIn(scratch.path()).isEmpty());
}

// A rerun with the same names on a full disk fails with the reason and keeps the earlier result.
TEST_F(AtomicFile, FullDiskKeepsTheEarlierResult)
{
    const QString mountPoint = path("small");
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    if (::mount("tmpfs", mountPoint.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << "); needs root";
    const QString finalPath = mountPoint + QStringLiteral("/1abc_202612181200_bound.xml");
    EXPECT_TRUE(writeAtomically(finalPath, "earlier complete result"));

    cAtomicFile file;
    ASSERT_TRUE(file.open(finalPath.toStdString()));
    file.stream() << std::string(512 * 1024, 'x');
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.errorText(), "No space left on device");
    EXPECT_EQ(readAll(finalPath), "earlier complete result");
    EXPECT_EQ(namesIn(mountPoint), QStringList { QStringLiteral("1abc_202612181200_bound.xml") });
    EXPECT_EQ(::umount(mountPoint.toLocal8Bit().constData()), 0);
}

} // namespace
