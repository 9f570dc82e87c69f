// Saving a document over its file: the new file replaces the old one only
// when it is complete. A write that fails on the way, a directory that
// takes no new file and a process killed at any moment of the save leave
// the old file; the modified mark stays when the save failed.
#include "docfile_fixture.h"

#include "platform/os/instance.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"

#include <chrono>
#include <fcntl.h>
#include <csignal>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using namespace docfile_test;

namespace {

class DocSave : public DocFileTest {
  protected:
    DocContext* big_doc(int objects)
    {
        DocContext* d = new_doc();
        fill_document(d);
        for (int k = 0; k < objects; ++k) add_object(d, k % 3 ? OBJ_TEXT : OBJ_FRAME, k);
        settle(d);
        d->doc_flags |= DOC_MODIFIED;
        return d;
    }
    // Files in the directory besides the ones named.
    std::vector<std::string> others(std::initializer_list<std::string> names)
    {
        std::vector<std::string> left = list_dir(temp);
        for (const std::string& n : names) left.erase(std::remove(left.begin(), left.end(), n), left.end());
        return left;
    }
};

std::string read_all(const std::string& path)
{
    return test_files::exists(path) ? test_files::slurp(path) : std::string("(missing)");
}

TEST_F(DocSave, ASaveReplacesTheFileKeepsItsModeAndClearsTheMark)
{
    DocContext* d = big_doc(5);
    const std::string path = temp + "/tafel.mor";
    test_files::spit(path, "alt");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(doc_save(d, path.c_str(), DOC_MODE_CURRENT), 1);
    EXPECT_EQ(d->doc_flags & DOC_MODIFIED, 0u);
    const Bytes want = write(d);
    EXPECT_EQ(read_all(path), std::string(want.begin(), want.end()));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(others({"tafel.mor"}).empty());
    EXPECT_TRUE(shown().empty());
    // A new file.
    const std::string fresh = temp + "/neu.mor";
    d->doc_flags |= DOC_MODIFIED;
    ASSERT_EQ(doc_save(d, fresh.c_str(), DOC_MODE_POINTFILE), 1);
    const std::string v4 = read_all(fresh);
    int rc = -1;
    forget(read(Bytes(v4.begin(), v4.end()), 0, &rc));
    EXPECT_EQ(rc, 1);
    EXPECT_TRUE(has_tag(parse(Bytes(v4.begin(), v4.end())), TAG_OBJECT_TYPE));
}

// A document reached through symbolic links: the links stay and the file
// they lead to takes the new content, with its mode and group; a new file
// follows the umask.
TEST_F(DocSave, ASaveThroughALinkKeepsTheLinkAndThePermissions)
{
    DocContext* d = big_doc(3);
    const Bytes want = write(d);
    const std::string saved(want.begin(), want.end());
    const std::string elsewhere = temp + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    // A group of ours other than the one new files get, when there is one.
    gid_t group = geteuid() == 0 ? 4243 : getegid();
    std::vector<gid_t> groups(size_t(std::max(getgroups(0, nullptr), 0)));
    if (geteuid() != 0 && !groups.empty() && getgroups(int(groups.size()), groups.data()) > 0)
        for (gid_t g : groups)
            if (g != getegid()) group = g;
    struct Case {
        const char* what;
        std::string path, target;  // what is saved, the file that must take it
        unsigned mode;
        std::vector<std::string> links;  // link name -> what it points at, in pairs
    };
    const Case cases[] = {
        {"a link into another directory", temp + "/tafel.mor", elsewhere + "/tafel.mor", 0600,
         {temp + "/tafel.mor", elsewhere + "/tafel.mor"}},
        {"a chain of relative links", temp + "/kette.mor", elsewhere + "/kette2.mor", 0640,
         {temp + "/kette.mor", "elsewhere/kette1.mor", elsewhere + "/kette1.mor", "kette2.mor"}},
        {"a plain private file", temp + "/privat.mor", temp + "/privat.mor", 0600, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_files::spit(c.target, "alt");
        ASSERT_EQ(chmod(c.target.c_str(), c.mode), 0);
        if (group != getegid()) {
            ASSERT_EQ(chown(c.target.c_str(), uid_t(-1), group), 0);
        }
        for (size_t i = 0; i + 1 < c.links.size(); i += 2)
            ASSERT_EQ(symlink(c.links[i + 1].c_str(), c.links[i].c_str()), 0);
        d->doc_flags |= DOC_MODIFIED;
        ASSERT_EQ(doc_save(d, c.path.c_str(), DOC_MODE_CURRENT), 1);
        for (size_t i = 0; i + 1 < c.links.size(); i += 2) {
            struct stat l;
            ASSERT_EQ(lstat(c.links[i].c_str(), &l), 0);
            EXPECT_TRUE(S_ISLNK(l.st_mode)) << c.links[i] << " is still a link";
        }
        EXPECT_EQ(read_all(c.target), saved);
        struct stat st;
        ASSERT_EQ(stat(c.target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_gid, group);
    }
    EXPECT_TRUE(others({"tafel.mor", "kette.mor", "privat.mor", "elsewhere"}).empty());
    EXPECT_EQ(list_dir(elsewhere).size(), 3u) << "nothing left beside the targets";
    // A new file: 0666 less the umask.
    const mode_t old_mask = umask(0002);
    const bool saved_new = doc_save(d, (temp + "/neu.mor").c_str(), DOC_MODE_CURRENT) == 1;
    umask(old_mask);
    ASSERT_TRUE(saved_new);
    struct stat st;
    ASSERT_EQ(stat((temp + "/neu.mor").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
}

// A link that another user planted in a directory open to everyone (as
// /tmp) is not followed: the save fails and writes nowhere.
TEST_F(DocSave, ALinkOfAnotherUserInAnOpenDirectoryIsNotFollowed)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link of another user";
    DocContext* d = big_doc(1);
    const std::string open_dir = temp + "/offen";
    ASSERT_EQ(mkdir(open_dir.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open_dir.c_str(), 01777), 0);
    const std::string victim = temp + "/opfer.txt";
    test_files::spit(victim, "bleibt");
    const std::string link = open_dir + "/tafel.mor";
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), 4242, 4242), 0);
    EXPECT_NE(doc_save(d, link.c_str(), DOC_MODE_CURRENT), 1);
    EXPECT_EQ(read_all(victim), "bleibt");
}

TEST_F(DocSave, ADirectoryThatTakesNoNewFileLeavesEverythingAsItWas)
{
    DocContext* d = big_doc(2);
    const std::string path = temp + "/fehlt/tafel.mor";
    EXPECT_EQ(doc_save(d, path.c_str(), DOC_MODE_CURRENT), 0);
    EXPECT_NE(d->doc_flags & DOC_MODIFIED, 0u);
    const std::vector<std::string> msgs = shown();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_NE(msgs[0].find("kann nicht gesichert werden"), std::string::npos) << msgs[0];
    EXPECT_NE(msgs[0].find(path), std::string::npos) << msgs[0];
    // An unknown mode is a failure, not a finished save.
    const std::string here = temp + "/tafel.mor";
    test_files::spit(here, "alt");
    EXPECT_EQ(doc_save(d, here.c_str(), 1), 0);
    EXPECT_EQ(read_all(here), "alt");
    EXPECT_NE(d->doc_flags & DOC_MODIFIED, 0u);
    EXPECT_EQ(shown().size(), 1u);
    EXPECT_TRUE(others({"tafel.mor"}).empty());
}

// The file may grow to only a few kilobytes: the write fails half way, as
// on a full disk. Run in a child so that the limit stays there.
TEST_F(DocSave, AWriteThatFailsHalfWayKeepsTheOldFileAndTheMark)
{
    DocContext* d = big_doc(300);
    const std::string path = temp + "/tafel.mor";
    test_files::spit(path, "alte Tafel");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{8192, 8192};
        setrlimit(RLIMIT_FSIZE, &lim);
        const int rc = doc_save(d, path.c_str(), DOC_MODE_CURRENT);
        const bool marked = (d->doc_flags & DOC_MODIFIED) != 0;
        const std::vector<std::string> msgs = shown();
        const bool named = msgs.size() == 1 && msgs[0].find(path) != std::string::npos;
        _exit(rc == 0 && marked && named ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_all(path), "alte Tafel");
    EXPECT_TRUE(others({"tafel.mor"}).empty());
}

// A child saves the document; it is killed at a random moment of the save.
// Whatever the moment, the file is the old one or the whole new one.
TEST_F(DocSave, AProcessKilledDuringTheSaveLeavesTheOldOrTheNewFile)
{
    DocContext* d = big_doc(1500);
    const Bytes fresh = write(d);
    const std::string now(fresh.begin(), fresh.end());
    const std::string path = temp + "/tafel.mor";
    const std::string old = "alte Tafel";

    // How long a child takes from its start to the end of its save here.
    auto save_in_child = [&]() {
        const pid_t pid = fork();
        if (pid == 0) _exit(doc_save(d, path.c_str(), DOC_MODE_CURRENT) == 1 ? 0 : 1);
        return pid;
    };
    test_files::spit(path, old);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t first = save_in_child();
    ASSERT_GT(first, 0);
    int first_status = 0;
    ASSERT_EQ(waitpid(first, &first_status, 0), first);
    ASSERT_TRUE(WIFEXITED(first_status) && WEXITSTATUS(first_status) == 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
    ASSERT_EQ(read_all(path), now);

    // Kill moments spread over the save; the spread follows the machine's
    // load: wider while no save completed, narrower while none was cut.
    std::mt19937 rng(22);
    double limit = double(took.count()) * 1.5 + 1000;
    int olds = 0, news = 0;
    for (int round = 0; round < 80 && (round < 24 || olds == 0 || news == 0); ++round) {
        for (const std::string& n : others({})) std::remove((temp + "/" + n).c_str());
        test_files::spit(path, old);
        const pid_t pid = save_in_child();
        ASSERT_GT(pid, 0);
        const long us = std::uniform_int_distribution<long>(0, long(limit))(rng);
        std::this_thread::sleep_for(std::chrono::microseconds(us));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const std::string got = read_all(path);
        ASSERT_TRUE(got == old || got == now)
            << "round " << round << " after " << us << " us: " << got.size() << " bytes";
        (got == old ? olds : news)++;
        if (news == 0) limit *= 1.3;
        if (olds == 0) limit *= 0.7;
    }
    // Both outcomes happened, so the kills fell inside the saves.
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
}

// Saves cut off by real kills leave their new files beside the document.
// Once they are older than the running program, the next save of the
// document removes them, but only while the program holds the
// single-instance claim (else another instance may be writing one); what
// is not a leftover of ours stays.
TEST_F(DocSave, LeftoversOfKilledSavesGoAtTheNextSaveUnderTheClaim)
{
    DocContext* d = big_doc(1500);
    const std::string path = temp + "/tafel.mor";
    auto save_in_child = [&]() {
        const pid_t pid = fork();
        if (pid == 0) _exit(doc_save(d, path.c_str(), DOC_MODE_CURRENT) == 1 ? 0 : 1);
        return pid;
    };
    auto leftovers = [&]() {
        std::vector<std::string> found;
        for (const std::string& n : others({"tafel.mor"}))
            if (os_replace_is_temp_name(n, "tafel.mor")) found.push_back(n);
        return found;
    };
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t first = save_in_child();
    ASSERT_GT(first, 0);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const long took =
        long(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count());
    std::mt19937 rng(61);
    for (int round = 0; round < 200 && leftovers().size() < 3; ++round) {
        const pid_t pid = save_in_child();
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<long>(0, took)(rng)));
        kill(pid, SIGKILL);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
    const std::vector<std::string> killed = leftovers();
    ASSERT_GE(killed.size(), 1u) << "no kill fell inside a save";

    // The leftovers as the next run of the program finds them: from before
    // its start. Beside them what must stay: a save of this run, a link
    // and a directory of the pattern, another document's leftover.
    const long long before = os_process_start_ns() / 1000000000 - 60;
    const struct timespec old[2] = {{before, 0}, {before, 0}};
    for (const std::string& n : killed) ASSERT_EQ(utimensat(AT_FDCWD, (temp + "/" + n).c_str(), old, 0), 0);
    test_files::spit(temp + "/tafel.mor.Now123", "a save of this run");
    test_files::spit(temp + "/other.mor.Old123", "another document's");
    ASSERT_EQ(utimensat(AT_FDCWD, (temp + "/other.mor.Old123").c_str(), old, 0), 0);
    ASSERT_EQ(symlink((temp + "/other.mor.Old123").c_str(), (temp + "/tafel.mor.Link12").c_str()), 0);
    ASSERT_EQ(mkdir((temp + "/tafel.mor.Dir123").c_str(), 0700), 0);
    const std::vector<std::string> kept = {"tafel.mor.Now123", "other.mor.Old123", "tafel.mor.Link12",
                                           "tafel.mor.Dir123"};

    // Without the claim nothing is removed.
    ASSERT_FALSE(os_instance_held());
    ASSERT_EQ(doc_save(d, path.c_str(), DOC_MODE_CURRENT), 1);
    for (const std::string& n : killed) EXPECT_TRUE(test_files::exists(temp + "/" + n)) << n;

    OsInstance* claim = nullptr;
    const std::string name = "morvek7-leftover-test-" + std::to_string(getpid());
    ASSERT_EQ(os_instance_claim(name.c_str(), &claim), INSTANCE_FIRST);
    d->doc_flags |= DOC_MODIFIED;
    EXPECT_EQ(doc_save(d, path.c_str(), DOC_MODE_CURRENT), 1);
    os_instance_release(claim);
    for (const std::string& n : killed) EXPECT_FALSE(test_files::exists(temp + "/" + n)) << n;
    std::vector<std::string> left = others({"tafel.mor"});
    std::sort(left.begin(), left.end());
    std::vector<std::string> want = kept;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(left, want);
    const Bytes now = write(d);
    EXPECT_EQ(read_all(path), std::string(now.begin(), now.end())) << "the document is the new one";
}

}  // namespace
