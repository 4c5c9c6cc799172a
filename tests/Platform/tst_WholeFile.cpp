#include "Platform/Storage/WholeFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <vector>

using namespace horvex;

namespace {

struct stat statOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_nlink = 0;
    return info;
}

// An access control list in the kernel's form for "system.posix_acl_*" attributes: a version,
// then (tag, permissions, id) for each entry.
QByteArray accessList(std::initializer_list<std::array<uint32_t, 3>> entries)
{
    QByteArray bytes;
    const auto put = [&bytes](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.append(char((value >> (8 * i)) & 0xff));
    };
    put(2, 4);
    for (const auto& [tag, permissions, id] : entries) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return bytes;
}
enum : uint32_t { userObject = 0x01, namedUser = 0x02, groupObject = 0x04, mask = 0x10, other = 0x20 };
constexpr uint32_t noId = 0xffffffff;

// An attribute's value; nothing when the file has none of that name.
std::optional<QByteArray> attribute(const QString& path, const char* name)
{
    const QByteArray native = QFile::encodeName(path);
    QByteArray value(65536, '\0');
    const ssize_t size = ::getxattr(native.constData(), name, value.data(), size_t(value.size()));
    if (size < 0)
        return std::nullopt;
    value.truncate(size);
    return value;
}

bool setAttribute(const QString& path, const char* name, const QByteArray& value)
{
    return ::setxattr(QFile::encodeName(path).constData(), name, value.constData(), size_t(value.size()), 0) == 0;
}

// A group this process may give its files other than the one they get: one it is in, or any
// when it is root. Nothing when there is none.
std::optional<gid_t> anotherGroupFor(const QString& path)
{
    const gid_t current = statOf(path).st_gid;
    std::vector<gid_t> candidates(size_t(std::max(0, ::getgroups(0, nullptr))));
    candidates.resize(size_t(std::max(0, ::getgroups(int(candidates.size()), candidates.data()))));
    if (::geteuid() == 0)
        for (const char* name : {"adm", "users", "nogroup", "staff"})
            if (const struct group* g = ::getgrnam(name))
                candidates.push_back(g->gr_gid);
    for (gid_t gid : candidates)
        if (gid != current && ::chown(QFile::encodeName(path).constData(), uid_t(-1), gid) == 0)
            return gid;
    return std::nullopt;
}

} // namespace

class TestWholeFile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_path;

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath("settings.json");
        QVERIFY(test::writeFileBytes(m_path, "old"));
        QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    }

    void cleanup()
    {
        QDir dir(m_dir.path());
        for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            QVERIFY(QFile::remove(dir.filePath(name)));
    }

    // The rewritten file belongs to whom the old one did: its group (an administrator gave it
    // one, to be read by that group), and its owner when root rewrites another user's file.
    void ownerAndGroupAreKept_data()
    {
        QTest::addColumn<bool>("otherOwner");
        QTest::newRow("a group this process is in") << false;
        QTest::newRow("another user's file, rewritten by root") << true;
    }
    void ownerAndGroupAreKept()
    {
        QFETCH(bool, otherOwner);
        const QByteArray native = QFile::encodeName(m_path);
        if (otherOwner) {
            if (::geteuid() != 0)
                QSKIP("only root may give a file to another user");
            QCOMPARE(::chown(native.constData(), 65534, uid_t(-1)), 0);
        }
        const std::optional<gid_t> group = anotherGroupFor(m_path);
        if (!group)
            QSKIP("this process is in one group only, so no file of its can have another");
        const struct stat before = statOf(m_path);

        QVERIFY(WholeFile::write(m_path, "new"));
        const struct stat after = statOf(m_path);
        QVERIFY(after.st_ino != before.st_ino); // a new file, put in place of the old one
        QCOMPARE(after.st_gid, *group);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
        QCOMPARE(test::fileBytes(m_path), QByteArray("new"));
    }

    // Extended attributes go with the file: a person's own notes ("user.*") and the access
    // control list that lets one more user read it; the new file gets no list the old one did
    // not have (the folder's default list), so it is readable by exactly whom it was.
    void extendedAttributesAreKept()
    {
        if (!setAttribute(m_path, "user.rarirad-erud.test", "kept"))
            QSKIP(qPrintable("the temporary folder's file system takes no user attributes: "
                             + QString::fromLocal8Bit(std::strerror(errno))));
        const QByteArray binary("\0\x01\xff value", 9);
        QVERIFY(setAttribute(m_path, "user.second", binary));
        const QByteArray list = accessList({{userObject, 6, noId},
                                            {namedUser, 4, 65534},
                                            {groupObject, 4, noId},
                                            {mask, 4, noId},
                                            {other, 0, noId}});
        const bool lists = setAttribute(m_path, "system.posix_acl_access", list);

        QVERIFY(WholeFile::write(m_path, "new"));
        QCOMPARE(attribute(m_path, "user.rarirad-erud.test"), std::optional<QByteArray>("kept"));
        QCOMPARE(attribute(m_path, "user.second"), std::optional(binary));
        if (!lists)
            QSKIP("the temporary folder's file system keeps no access control lists");
        QCOMPARE(attribute(m_path, "system.posix_acl_access"), std::optional(list));
        QCOMPARE(statOf(m_path).st_mode & 0777, 0640u);

        // A file without a list, in a folder whose default list would give new files one.
        QVERIFY(::removexattr(QFile::encodeName(m_path).constData(), "system.posix_acl_access") == 0);
        QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(setAttribute(m_dir.path(), "system.posix_acl_default", list));
        QVERIFY(WholeFile::write(m_path, "newer"));
        QVERIFY(::removexattr(QFile::encodeName(m_dir.path()).constData(), "system.posix_acl_default") == 0);
        QVERIFY(!attribute(m_path, "system.posix_acl_access"));
        QCOMPARE(statOf(m_path).st_mode & 0777, 0640u);
        QCOMPARE(attribute(m_path, "user.second"), std::optional(binary));
    }

    // The file is replaced whole, never written in place (a reader in another process, or a
    // power cut, would find it torn): a second hard link to it keeps the contents it had, whole,
    // and is named once on stderr. A symbolic link is followed instead.
    void hardLinkKeepsTheOldContentsWhole()
    {
        const QString other = m_dir.filePath("other-name.json");
        QVERIFY(QFile::link(m_path, m_dir.filePath("symbolic.json")));
        QCOMPARE(::link(QFile::encodeName(m_path).constData(), QFile::encodeName(other).constData()), 0);
        QCOMPARE(statOf(m_path).st_nlink, nlink_t(2));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("settings\\.json had other hard links"));
        QVERIFY(WholeFile::write(m_dir.filePath("symbolic.json"), "new"));
        QCOMPARE(test::fileBytes(m_path), QByteArray("new"));
        QCOMPARE(test::fileBytes(other), QByteArray("old"));
        QCOMPARE(statOf(m_path).st_nlink, nlink_t(1));
        QVERIFY(QFileInfo(m_dir.filePath("symbolic.json")).isSymLink());
        QVERIFY(WholeFile::write(m_path, "newer")); // said once: the file has one name now
    }

    // The path a link leads to, in its folder's own spelling, for every way to the file.
    void writtenPathIsWhereTheLinksLead()
    {
        const QString real = QDir(m_dir.path()).canonicalPath() + "/settings.json";
        QVERIFY(QFile::link(m_dir.path(), m_dir.filePath("folder-link")));
        QVERIFY(QFile::link("settings.json", m_dir.filePath("relative.json")));
        QVERIFY(QFile::link(m_dir.filePath("relative.json"), m_dir.filePath("chain.json")));
        QVERIFY(QFile::link(m_dir.filePath("not-yet.json"), m_dir.filePath("dangling.json")));
        QCOMPARE(WholeFile::writtenPath(m_path), real);
        QCOMPARE(WholeFile::writtenPath(m_dir.filePath("folder-link/settings.json")), real);
        QCOMPARE(WholeFile::writtenPath(m_dir.filePath("chain.json")), real);
        QCOMPARE(WholeFile::writtenPath(m_dir.filePath("folder-link/chain.json")), real);
        QCOMPARE(WholeFile::writtenPath(m_dir.filePath("dangling.json")),
                 QDir(m_dir.path()).canonicalPath() + "/not-yet.json");
    }
};

QTEST_GUILESS_MAIN(TestWholeFile)
#include "tst_WholeFile.moc"
