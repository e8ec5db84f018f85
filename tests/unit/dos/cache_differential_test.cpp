// The listing cache against a fresh look at the host: random interleavings of the layer's
// calls and changes made beside it (the host cannot tell them from another program's: it
// notifies every change to a watched directory, whoever made it), and after every step each
// directory of the drives as the layer lists it against the host read afresh and named with
// the run's memory. A failing sequence is shrunk to a short one that still fails. Besides,
// no call of the layer ever changes a file outside the drive it was given.
//
// CALVO_CACHE_STEPS (steps per seed, default 250) and CALVO_CACHE_SEEDS (default 3) make
// a longer run; CALVO_CACHE_SEED runs one seed; CALVO_CACHE_REPLAY runs the steps a failure
// names, telling each; CALVO_CACHE_SHRINK bounds the steps replayed to shrink (0: none).
#include <dirent.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "DosFixture.h"
#include "dos/DosNames.h"
#include "dos/DosState.h"
#include "dos/Replace.h"

namespace {

using Rng = std::mt19937_64;

struct Config {
    const char* name;
    int watches = -1;       // LimitWatchesForTests
    bool overflow = false;  // now and then more changes at once than the host's notice queue holds
    bool drives = false;    // C: through a link that is retargeted, its folder's parent renamed; D: on C:\SUB
    bool tmpfs = false;
};

// What a directory search reports of one entry.
struct Seen {
    std::string name;
    std::uint8_t attr;
    std::int64_t size;
    std::int32_t time;
    bool operator==(const Seen&) const = default;
};

std::string Describe(const std::vector<Seen>& v) {
    std::string s;
    for (const Seen& e : v) s += " " + e.name + "/" + std::to_string(e.attr) + "/" + std::to_string(e.size);
    return s.empty() ? " (empty)" : s;
}

bool InsideRoot(const std::string& path, const std::string& root) {
    return path == root ||
           (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

// Whether a host path below root leads somewhere when followed as a drive follows links: an
// absolute target only where it names a place below the root's own path, ".." never above
// the root. Decided here, not by the layer, whose root is the old one until its next call
// after the drive's folder changed.
bool FollowsBeneath(const std::string& root, const std::string& path) {
    std::vector<std::string> todo;  // the components left, the next one last
    auto push = [&](std::string_view p) {
        std::vector<std::string> parts;
        for (std::size_t b = 0; b < p.size();) {
            std::size_t e = std::min(p.find('/', b), p.size());
            if (e > b) parts.emplace_back(p.substr(b, e - b));
            b = e + 1;
        }
        todo.insert(todo.end(), parts.rbegin(), parts.rend());
    };
    push(std::string_view(path).substr(root.size()));
    std::string here = root;  // no link on it
    for (int links = 0; !todo.empty();) {
        std::string c = std::move(todo.back());
        todo.pop_back();
        if (c == ".") continue;
        if (c == "..") {
            if (here == root) return false;
            here.erase(here.rfind('/'));
            continue;
        }
        char buf[PATH_MAX];
        const ssize_t n = readlink((here + "/" + c).c_str(), buf, sizeof buf);
        if (n < 0) {
            here += "/" + c;
            continue;
        }
        if (++links > 40) return false;
        const std::string to(buf, static_cast<std::size_t>(n));
        if (to[0] == '/') {
            if (!InsideRoot(to, root)) return false;
            here = root;
            push(std::string_view(to).substr(root.size()));
        } else {
            push(to);
        }
    }
    struct stat st;
    return stat(here.c_str(), &st) == 0;
}

// The host as a fresh program sees it: a directory read afresh, links decided for the drive's
// root, named with what the run remembers.
struct FreshEntry {
    std::string host;
    Seen seen;
    bool dir;
};
std::vector<FreshEntry> FreshLook(const std::string& hostDir, const std::string& root) {
    std::vector<FreshEntry> out;
    DIR* d = opendir(hostDir.c_str());
    if (!d) return out;
    std::vector<std::pair<std::string, struct stat>> found;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == ".." || pc::dosl::IsReplacementName(n)) continue;
        std::string full = hostDir + "/" + n;
        struct stat st;
        if (lstat(full.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            // Followed as the drive resolves links: beneath its root, an absolute target only
            // where it names a place below the root's own path.
            char buf[PATH_MAX];
            if (!realpath(full.c_str(), buf) || !InsideRoot(buf, root) || stat(buf, &st) != 0 ||
                !FollowsBeneath(root, full))
                continue;
        }
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
        found.emplace_back(n, st);
    }
    closedir(d);
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<std::string_view> names;
    for (auto& f : found) names.push_back(f.first);
    std::vector<std::size_t> fresh;
    std::vector<std::string> dos =
        pc::names::AssignDosNames(names, pc::dosl::RememberedNames(hostDir), fresh);
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (dos[i].empty()) continue;
        const struct stat& st = found[i].second;
        const bool dir = S_ISDIR(st.st_mode);
        std::string full = hostDir + "/" + found[i].first;
        out.push_back({found[i].first,
                       {dos[i], pc::dosl::AttrOf(full, found[i].first, st), dir ? 0 : st.st_size,
                        pc::dosl::PackHostTime(st.st_mtim)},
                       dir});
    }
    return out;
}

std::vector<Seen> LayerLook(const std::string& dosDir) {
    std::vector<Seen> out;
    pc::SearchRec s;
    pc::FindFirst(dosDir + "\\*.*", pc::AnyFile, s);
    while (pc::DosError == 0) {
        std::string n = s.Name.str();
        if (n != "." && n != "..") out.push_back({n, s.Attr, s.Size, s.Time});
        pc::FindNext(s);
    }
    return out;
}

// Every regular file under a host directory, not through links, with its contents.
void Snapshot(const std::string& dir, std::map<std::string, std::string>& out, int depth = 0) {
    DIR* d = opendir(dir.c_str());
    if (!d || depth > 8) {
        if (d) closedir(d);
        return;
    }
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        std::string full = dir + "/" + n;
        struct stat st;
        if (lstat(full.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) Snapshot(full, out, depth + 1);
        else if (S_ISREG(st.st_mode)) {
            std::ifstream in(full, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            out[full] = ss.str();
        }
    }
    closedir(d);
}

// A directory made under a host name that the run had given an alias before (tmpfs, 169 steps).
const std::vector<std::uint64_t> MadeOverAnAlias = {
    2274938412109210317u, 18138904961993312317u, 952698112641372905u, 21876345566697332u,
    3570590836415473474u, 11350362339780622275u, 16529038618113494045u, 5475821225139818990u,
    11035541304042730799u, 7072252846159597396u, 10280727648958148930u, 10578382974008659361u,
    8959230620958159551u, 17308331743790020548u, 1757923652700765236u, 1307816112646248365u,
    16714904494443708787u, 1735985457831014034u, 12453056241358105262u, 9968312411333963170u,
    4258253943332492585u, 7019037986989774119u, 16181164310860967855u, 7769281515341516601u,
    1665499939433969379u, 11150393079587882412u, 6947173583552227060u, 2642785832443584654u,
    13041542223216778912u, 7874290724960423340u, 16378469072174286018u, 8890573892172699522u,
    12657301759574873828u, 11556876936759651182u, 15694944219507960102u, 16312992570492377080u,
    9504262949129145413u, 12653219666917771596u, 5786225531200083570u, 214709678377567313u,
    12697155756698140228u, 9634988626101618226u, 1365462566307098289u, 3550223547836199590u,
    12570544089715135558u, 15959518869437519214u, 695815304782617430u, 12797172406833504766u,
    12740731677444049302u, 10492651151587314873u, 10723856946373237829u, 8738154721839073537u,
    12245668321238310221u, 985384020733419433u, 6868254777381501966u, 391936478370700798u,
    16672950810962997046u, 8203662153971684165u, 661584898771900319u, 12994122007655208583u,
    1065212111708860537u, 16598997524645209702u, 9236215179966768112u, 2184639501749896942u,
    1770316535959542447u, 6739729320527936935u, 419970613682526133u, 6993406811184330081u,
    10004917777358122984u, 12943580887483706244u, 3847235403650444469u, 16919804854375275550u,
    1080028746358078520u, 14484537349178870112u, 5678958521270885873u, 7052308620853817822u,
    2540130974307747684u, 56106020920293520u, 3355735944863646791u, 6399267145106485617u,
    6422478092539582220u, 4654591017136801409u, 6581832056093928921u, 11882343273550870162u,
    8743340553922659932u, 14828853041715847102u, 13475288012767572913u, 14879901655649336404u,
    8587759038142793066u, 2354128821221880909u, 11617274075819520446u, 15904853727557808324u,
    2083041590901463921u, 17353151712372274890u, 11718685516824367524u, 4273635080739852889u,
    8598290422525911271u, 9512520142741607769u, 12234984751971739127u, 13402777054892312568u,
    9301802746450824970u, 8590181714047170159u, 8752422907623663478u, 10959253280671996996u,
    9600830576972327159u, 2378717139363647894u, 7263711258876355077u, 18442119175977443624u,
    7726793207211727469u, 15592418776599389864u, 4782407550437659036u, 5491337970378711388u,
    516511437790681526u, 16047644479802715980u, 358833610402796754u, 18083074796708258723u,
    1297490104422747236u, 4281777248417097363u, 16223395950848595320u, 16533476478953014509u,
    15937284166907665023u, 18264558980153474859u, 15782671529468120445u, 4639682305391208654u,
    16717777893037572333u, 3074781722097011096u, 1161382793389051109u, 12675825829352552113u,
    17038356121666919845u, 1499669227842839893u, 13936307660085735940u, 6583871564262432676u,
    2836286256452981667u, 371660181835334339u, 13472189133450815082u, 11004425069470922482u,
    9844353283138956178u, 3477422444063607324u, 6092582645907815946u, 3863543557274648917u,
    820499484302257600u, 1898476506263751463u, 11934030559930968385u, 9634250189462233305u,
    12130701742311072207u, 267529338760485551u, 5438920456055735451u, 1930355292070485517u,
    1864775202903837948u, 8803206642134220416u, 10852229760774696678u, 18190132127932807580u,
    9527816281747040036u, 10782142641201732402u, 8433151665487311866u, 12356142461441636792u,
    15605509522139494811u, 12510230999480222781u, 724163614456115857u, 7062850894948442450u,
    4059600243569625468u, 8443160364612363227u, 14722190226761556575u, 6891486476365318145u,
    1588476196297843198u, 4443894742297740034u, 17737666129959914084u, 16218546692767649902u,
    4172234613336771163u};

// A mount namespace of this process's own, so that the tmpfs it mounts no one else sees; made
// as the tests load, before the layer first looks at the mount table.
const bool privateMounts =
    unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;

// False where this process may not mount.
bool MountTmpfsOn(const fs::path& dir) {
    return privateMounts && mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64m") == 0;
}

class CacheDifferential : public DosFixture {
protected:
    Config cfg;
    std::string root;     // top/c, or the folder the drive link leads to
    std::string failure;  // the first divergence of a run

    void TearDown() override {
        pc::detail::LimitWatchesForTests(-1);
        if (cfg.tmpfs) umount2(top.c_str(), MNT_DETACH);
        DosFixture::TearDown();
    }

    std::string Host(const std::string& rel) const { return (top / rel).string(); }
    std::string CRoot() const { return pc::dosl::CanonicalHostPath(Host("drive")); }

    // The outside program's chmod may have met a directory (a file replaced by one): without
    // root's rights over permissions, a directory of mode 0444 can be neither read nor emptied.
    static void Unlock(const fs::path& p) {
        std::error_code ec;
        if (!fs::is_directory(fs::symlink_status(p, ec))) return;
        chmod(p.c_str(), 0755);
        for (auto& e : fs::directory_iterator(p, ec)) Unlock(e.path());
    }

    // A fresh tree and a fresh start of the layer.
    void Begin() {
        std::error_code ec;
        for (auto& e : fs::directory_iterator(top)) {
            Unlock(e.path());
            fs::remove_all(e.path(), ec);
        }
        Dir("p/c/SUB/deep");
        Dir("q/c/SUB");
        Dir("out/odir");
        Write("out/secret.txt", "outside");
        Write("p/c/f.txt", "one");
        Write("p/c/Drawing 001.dwg", "drawing");
        Write("p/c/SUB/g.dwg", "g");
        Write("q/c/other.txt", "q");
        fs::create_directory_symlink(top / "p/c", top / "drive");
        pc::detail::LimitWatchesForTests(cfg.watches);
        std::string drives = "C=" + Host("drive");
        if (cfg.drives) drives += ";D=" + Host("drive/SUB");
        Start(drives, top / "p/c");
    }

    // The host directories of the drive, as a fresh program reaches them (links followed
    // where they stay on the drive), with their DOS paths.
    void Walk(const std::string& hostDir, const std::string& dosDir, const std::string& driveRoot, int depth,
              std::vector<std::pair<std::string, std::string>>& out) {
        out.emplace_back(hostDir, dosDir);
        if (depth >= 3) return;
        for (const FreshEntry& e : FreshLook(hostDir, driveRoot))
            if (e.dir && dosDir.size() + 1 + e.seen.name.size() <= 2 + 63)
                Walk(hostDir + "/" + e.host, dosDir + "\\" + e.seen.name, driveRoot, depth + 1, out);
    }
    std::vector<std::pair<std::string, std::string>> Dirs() {
        std::vector<std::pair<std::string, std::string>> out;
        std::string c = CRoot();
        if (c.empty()) return out;
        Walk(c, "C:", c, 0, out);
        if (cfg.drives) {
            std::string d = pc::dosl::CanonicalHostPath(Host("drive/SUB"));
            if (!d.empty()) Walk(d, "D:", d, 0, out);
        }
        return out;
    }

    bool Check(std::size_t step) {
        // The names the layer showed go to the run's memory first (as before a child program
        // starts), so that the walk names the directories as the layer does.
        pc::dosl::RememberAllGiven();
        for (auto [host, dos] : Dirs()) {
            const char drive = dos[0];
            std::string driveRoot = drive == 'C' ? CRoot() : pc::dosl::CanonicalHostPath(Host("drive/SUB"));
            for (bool renamed = false;; renamed = true) {
                std::vector<Seen> got = LayerLook(dos);
                pc::dosl::RememberAllGiven();  // the names shown, as before a child program starts
                std::vector<Seen> want;
                for (const FreshEntry& e : FreshLook(host, driveRoot)) want.push_back(e.seen);
                if (got == want) break;
                // A directory above may have shown a name since the walk (a directory on two
                // drives, a link there an entry on one alone): when the walk names the path no
                // more, the directory's DOS path as named now.
                std::string now;
                bool still = false;
                for (const auto& [h, d] : Dirs()) {
                    if (h == host && d == dos) still = true;
                    else if (h == host && d[0] == drive) now = d;
                }
                if (!renamed && !still && !now.empty()) {
                    dos = now;
                    continue;
                }
                failure = "step " + std::to_string(step) + ": " + dos + " (" + host +
                          ")\n  layer:" + Describe(got) + "\n  fresh:" + Describe(want);
                return false;
            }
        }
        return true;
    }

    // --- the steps ---------------------------------------------------------------------
    static constexpr const char* Names[] = {
        "f.txt", "F.TXT", "Drawing 001.dwg", "drawing 002.DWG", "x",
        "G.DWG", "sub",   "Long Folder",     "DRAWIN~1.DWG",    "a~1.txt"};
    static std::string Pick(Rng& r, std::initializer_list<const char*> from) {
        return *(from.begin() + r() % from.size());
    }
    static std::string PickName(Rng& r) { return Names[r() % std::size(Names)]; }
    template <class T>
    static const T* PickOf(Rng& r, const std::vector<T>& v) {
        return v.empty() ? nullptr : &v[r() % v.size()];
    }

    // Host entries of the tree (not through links), for the changes beside the layer.
    std::vector<std::string> HostEntries(bool dirs, bool files) {
        std::vector<std::string> out;
        std::function<void(const std::string&, int)> walk = [&](const std::string& d, int depth) {
            DIR* h = opendir(d.c_str());
            if (!h) return;
            while (dirent* e = readdir(h)) {
                std::string n = e->d_name, full = d + "/" + n;
                if (n == "." || n == "..") continue;
                struct stat st;
                if (lstat(full.c_str(), &st) != 0) continue;
                bool isDir = S_ISDIR(st.st_mode);
                if ((isDir && dirs) || (!isDir && files)) out.push_back(full);
                if (isDir && depth < 3) walk(full, depth + 1);
            }
            closedir(h);
        };
        walk(CRoot(), 0);
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> HostDirs() {
        auto v = HostEntries(true, false);
        v.insert(v.begin(), CRoot());
        return v;
    }

    void Outside(Rng& r) {
        auto dirs = HostDirs();
        auto files = HostEntries(false, true);
        auto entries = HostEntries(true, true);
        const std::string* dir = PickOf(r, dirs);
        if (!dir) return;
        std::error_code ec;
        const std::string fresh = *dir + "/" + PickName(r);
        const unsigned kind = r() % 14;
        static constexpr const char* Told[] = {
            "file made",      "file made",      "file removed",   "renamed",       "folder made",
            "folder removed", "folder to link", "folder to file", "link made",     "link retargeted",
            "attribute",      "times",          "mode",           "burst or drive"};
        told += std::string(" [beside: ") + Told[kind] + " in " + *dir + "]";
        switch (kind) {
            case 0:
            case 1: std::ofstream(fresh, std::ios::binary) << std::string(r() % 40, 'o'); break;
            case 2:
                if (auto f = PickOf(r, files)) unlink(f->c_str());
                break;
            case 3:
                if (auto e = PickOf(r, entries))
                    rename(e->c_str(), (*PickOf(r, dirs) + "/" + PickName(r)).c_str());
                break;
            case 4: mkdir(fresh.c_str(), 0777); break;
            case 5:
                if (auto d = PickOf(r, entries); d && fs::is_directory(*d, ec)) fs::remove_all(*d, ec);
                break;
            case 6:  // a directory replaced by a link
                if (auto d = PickOf(r, entries); d && fs::is_directory(fs::symlink_status(*d, ec))) {
                    rename(d->c_str(), (*PickOf(r, dirs) + "/" + PickName(r)).c_str());
                    symlink(LinkTarget(r).c_str(), d->c_str());
                }
                break;
            case 7:  // a directory replaced by a file
                if (auto d = PickOf(r, entries); d && fs::is_directory(fs::symlink_status(*d, ec))) {
                    fs::remove_all(*d, ec);
                    std::ofstream(*d) << "was a dir";
                }
                break;
            case 8: symlink(LinkTarget(r).c_str(), fresh.c_str()); break;
            case 9:  // a link retargeted, or anything replaced by one
                if (auto e = PickOf(r, entries)) {
                    std::string tmp = *dir + "/.tmp-link";
                    unlink(tmp.c_str());
                    if (symlink(LinkTarget(r).c_str(), tmp.c_str()) == 0 &&
                        rename(tmp.c_str(), e->c_str()) != 0)
                        unlink(tmp.c_str());
                }
                break;
            case 10:
                if (auto e = PickOf(r, entries)) {
                    const std::string v = Pick(r, {"0x20", "0x22", "0x02", "0x04", "0x26"});
                    setxattr(e->c_str(), "user.DOSATTRIB", v.c_str(), v.size(), 0);
                }
                break;
            case 11:
                if (auto e = PickOf(r, entries)) {
                    timespec t[2] = {{static_cast<time_t>(400000000 + r() % 900000000), 0},
                                     {static_cast<time_t>(400000000 + r() % 900000000), 0}};
                    utimensat(AT_FDCWD, e->c_str(), t, AT_SYMLINK_NOFOLLOW);
                }
                break;
            case 12:
                if (auto f = PickOf(r, files)) chmod(f->c_str(), (r() & 1) ? 0444 : 0644);
                break;
            case 13:
                if (cfg.overflow && r() % 4 == 0) {
                    // More changes at once than the host queues: the notices overflow.
                    for (int i = 0; i < 9000; ++i) {
                        std::string n = *dir + "/.burst" + std::to_string(i);
                        close(open(n.c_str(), O_CREAT | O_WRONLY, 0644));
                        unlink(n.c_str());
                    }
                } else if (cfg.drives) {
                    DriveChange(r);
                }
                break;
        }
    }

    // A link's target: on the drive, out of it (a file, a folder), or nothing yet.
    std::string LinkTarget(Rng& r) {
        switch (r() % 5) {
            case 0: return Host("out/secret.txt");
            case 1: return Host("out/odir");
            case 2: return CRoot() + "/f.txt";  // absolute links name places below the root's own path
            case 3: {
                auto d = HostDirs();
                return *PickOf(r, d);
            }
            default: return CRoot() + "/" + PickName(r);  // dangling until that name is made
        }
    }

    void DriveChange(Rng& r) {
        if (r() & 1) {
            // The drive's link points at the other tree.
            bool atP = fs::read_symlink(top / "drive").string().find("/p/") != std::string::npos;
            std::string tmp = Host("drive.new");
            unlink(tmp.c_str());
            symlink(Host(atP ? "q/c" : "p/c").c_str(), tmp.c_str());
            rename(tmp.c_str(), Host("drive").c_str());
        } else {
            // The parent of the drive's folder renamed and made again, with the folder's
            // contents moved into the new one.
            std::string tree = fs::read_symlink(top / "drive").parent_path().string();
            std::string old = tree + ".old";
            std::error_code ec;
            fs::remove_all(old, ec);
            rename(tree.c_str(), old.c_str());
            mkdir(tree.c_str(), 0777);
            rename((old + "/c").c_str(), (tree + "/c").c_str());
        }
    }

    // One of the layer's calls, on a DOS directory the layer lists, sometimes with a change
    // beside it between the layer's look and its call.
    void Layer(Rng& r) {
        auto dirs = Dirs();
        const auto* dir = PickOf(r, dirs);
        if (!dir) return;
        const std::string dosDir = dir->second;
        std::vector<Seen> inDir = LayerLook(dosDir);
        const Seen* e = PickOf(r, inDir);
        const std::string name = e ? dosDir + "\\" + e->name : dosDir + "\\X";
        std::string newName =
            Pick(r, {"NEW.TXT", "F.TXT", "G.DWG", "SUB", "DRAWIN~1.DWG", "A~1.TXT", "X", "F~1.TXT"});
        if (auto other = PickOf(r, dirs); other && (r() & 1)) newName = other->second + "\\" + newName;
        else newName = dosDir + "\\" + newName;
        const bool beside = r() % 3 == 0;
        auto before = [&] {
            if (beside) Outside(r);
        };
        std::string driveRoot;
        std::map<std::string, std::string> outsideBefore, outsideAfter;
        auto snapshotOutside = [&](std::map<std::string, std::string>& into) {
            std::map<std::string, std::string> all;
            Snapshot(top.string(), all);
            for (auto& [p, c] : all)
                if (!InsideRoot(pc::dosl::CanonicalHostPath(p), driveRoot)) into[p] = c;
        };
        pc::DosFile f;
        std::string op;
        switch (r() % 8) {
            case 0:
                before();
                pc::MkDir(newName);
                op = "MkDir " + newName;
                break;
            case 1:
                before();
                pc::RmDir(name);
                op = "RmDir " + name;
                break;
            case 2:
                before();
                pc::Erase(name);
                op = "Erase " + name;
                break;
            case 3:
                before();
                pc::Rename(name, newName);
                op = "Rename " + name + " " + newName;
                break;
            case 4:
            case 5:
            case 6: {
                // A file written: a new one, or one replaced, closed after a change beside it.
                const std::string target = r() % 2 ? name : newName;
                driveRoot = target[0] == 'C' ? CRoot() : pc::dosl::CanonicalHostPath(Host("drive/SUB"));
                snapshotOutside(outsideBefore);
                pc::Assign(f, target);
                pc::Rewrite(f);
                const int code = pc::IOResult();
                if (code == 0) {
                    pc::BlockWrite(f, "layer", 5);
                    before();
                    if (r() % 4 == 0) pc::Rename(target, newName);
                    pc::Close(f);
                }
                pc::IOResult();
                snapshotOutside(outsideAfter);
                // The layer's files are written on the drive; what lies off it stays as it was
                // (unless a change beside it moved the file there).
                for (auto& [p, c] : outsideAfter)
                    if (!beside)
                        if (c == "layer" && outsideBefore[p] != "layer")
                            failure = "Rewrite " + target + " wrote " + p + ", off the drive " + driveRoot;
                op = "Rewrite " + target;
                break;
            }
            default:
                before();
                LayerLook(dosDir);
                op = "search " + dosDir;
                break;
        }
        pc::IOResult();
        lastOp = op;
    }
    std::string lastOp, told;
    bool verbose = false;

    // Runs the steps (each a seed of its own); the index of the first that fails, or -1.
    long Run(const std::vector<std::uint64_t>& steps) {
        Begin();
        failure.clear();
        for (std::size_t i = 0; i < steps.size(); ++i) {
            Rng r(steps[i]);
            told.clear();
            lastOp.clear();
            if (r() % 2) Layer(r);
            else Outside(r);
            lastOp += told;
            if (verbose) std::fprintf(stderr, "%zu: %s\n", i, lastOp.c_str());
            if (!failure.empty() || !Check(i)) {
                failure = lastOp + ": " + failure;
                return static_cast<long>(i);
            }
        }
        return -1;
    }

    // A short failing sequence found by dropping parts of a failing one: pieces of half its
    // length down to single steps while a round has at most 128 pieces, within a budget of
    // steps replayed.
    std::vector<std::uint64_t> Shrink(std::vector<std::uint64_t> steps) {
        const char* b = std::getenv("CALVO_CACHE_SHRINK");
        std::size_t budget = b ? std::strtoul(b, nullptr, 10) : 400'000;
        for (std::size_t chunk = steps.size() / 2; chunk >= 1 && steps.size() / chunk <= 128; chunk /= 2) {
            for (std::size_t at = 0; at + chunk <= steps.size() && budget > steps.size();) {
                budget -= steps.size();
                std::vector<std::uint64_t> shorter(steps.begin(), steps.begin() + at);
                shorter.insert(shorter.end(), steps.begin() + at + chunk, steps.end());
                long failed = Run(shorter);
                if (failed >= 0) steps.assign(shorter.begin(), shorter.begin() + failed + 1);
                else at += chunk;
            }
        }
        return steps;
    }

    // Takes a configuration: false where its file system cannot be had here.
    bool Use(const Config& c) {
        cfg = c;
        if (!cfg.tmpfs || MountTmpfsOn(top)) return true;
        struct statfs sf;
        if (statfs("/dev/shm", &sf) != 0 || sf.f_type != TMPFS_MAGIC) return false;
        char tmpl[] = "/dev/shm/calvo-cache-XXXXXX";
        fs::remove_all(top);
        top = mkdtemp(tmpl);
        cfg.tmpfs = false;  // nothing of ours mounted
        return true;
    }

    void RunConfig(const Config& c) {
        if (!Use(c)) GTEST_SKIP() << "no tmpfs to mount here";
        if (const char* replay = std::getenv("CALVO_CACHE_REPLAY")) {
            // "NAME: STEP STEP ...", as a failure reports it: the steps again, each told.
            std::string_view text(replay);
            if (text.substr(0, text.find(':')) != cfg.name) return;
            std::vector<std::uint64_t> steps;
            std::istringstream in(std::string(text.substr(text.find(':') + 1)));
            for (std::uint64_t st; in >> st;) steps.push_back(st);
            verbose = true;
            if (Run(steps) >= 0) ADD_FAILURE() << failure;
            return;
        }
        const char* s = std::getenv("CALVO_CACHE_STEPS");
        const char* n = std::getenv("CALVO_CACHE_SEEDS");
        const char* one = std::getenv("CALVO_CACHE_SEED");
        const std::size_t stepCount = s ? std::strtoul(s, nullptr, 10) : 250;
        const std::uint64_t seeds = n ? std::strtoull(n, nullptr, 10) : 3;
        for (std::uint64_t seed = one ? std::strtoull(one, nullptr, 10) : 1;
             seed <= (one ? std::strtoull(one, nullptr, 10) : seeds); ++seed) {
            Rng r(seed * 7919 + std::hash<std::string>{}(cfg.name));
            std::vector<std::uint64_t> steps(stepCount);
            for (auto& st : steps) st = r();
            long failed = Run(steps);
            if (failed < 0) continue;
            std::fprintf(stderr, "%s seed %llu: %s\nshrinking...\n", cfg.name,
                         static_cast<unsigned long long>(seed), failure.c_str());
            steps.resize(static_cast<std::size_t>(failed) + 1);
            std::vector<std::uint64_t> shortest = Shrink(steps);
            Run(shortest);
            std::string seq;
            for (std::uint64_t st : shortest) seq += " " + std::to_string(st);
            ADD_FAILURE() << "seed " << seed << ", " << shortest.size() << " steps; CALVO_CACHE_REPLAY=\""
                          << cfg.name << ":" << seq << "\" shows them\n"
                          << failure;
            return;
        }
    }
};

// The divergences found, each as the shortest sequence that showed it: after the last step
// the directories named agree with a fresh look.
class CacheCases : public DosFixture {
public:  // for the steps of the cases
    using DosFixture::Dir;
    using DosFixture::Read;
    using DosFixture::top;
    using DosFixture::Write;
    void TearDown() override {
        pc::detail::LimitWatchesForTests(-1);
        DosFixture::TearDown();
    }
    std::string H(const std::string& rel) const { return (top / rel).string(); }
    // The layer's listing of dosDir against the host directory read afresh (links decided
    // for the drive whose root is rootRel).
    std::string Differs(const std::string& dosDir, const std::string& hostRel, const std::string& rootRel) {
        std::vector<Seen> got = LayerLook(dosDir);
        pc::dosl::RememberAllGiven();
        std::vector<Seen> want;
        for (const FreshEntry& e :
             FreshLook(pc::dosl::CanonicalHostPath(H(hostRel)), pc::dosl::CanonicalHostPath(H(rootRel))))
            want.push_back(e.seen);
        return got == want ? "" : dosDir + ": layer" + Describe(got) + ", fresh" + Describe(want);
    }
    static void Aged() { usleep(40'000); }  // past the clock's granularity: a search keeps it unwatched
    int Create(const std::string& name, const char* text = "layer") {
        pc::DosFile f;
        pc::Assign(f, name);
        pc::Rewrite(f);
        if (int c = pc::IOResult()) return c;
        pc::BlockWrite(f, text, static_cast<std::int64_t>(std::strlen(text)));
        pc::Close(f);
        return pc::IOResult();
    }
};

struct Case {
    const char* name;
    std::function<void(CacheCases&)> steps;
    std::vector<std::array<const char*, 3>> agree;  // DOS directory, host directory, drive root
    const char* drives = nullptr;                   // CALVO_DRIVES relative to the test's folder
};

TEST_F(CacheCases, EachAgreesWithAFreshLook) {
    const std::vector<Case> cases = {
        {"two paths, own change",
         [](CacheCases& t) {
             t.Dir("c/real");
             fs::create_directory_symlink(t.top / "c/real", t.top / "c/link");
             LayerLook("C:\\REAL");
             LayerLook("C:\\LINK");
             pc::MkDir("C:\\LINK\\NEW");
             EXPECT_EQ(t.Create("C:\\LINK\\F.TXT"), 0);
         },
         {{"C:\\REAL", "c/real", "c"}, {"C:\\LINK", "c/real", "c"}}},
        {"link target appears",
         [](CacheCases& t) {
             t.Dir("c/a");
             t.Dir("c/b");
             fs::create_symlink(t.top / "c/b/t.txt", t.top / "c/a/l.txt");
             LayerLook("C:\\A");
             t.Write("c/b/t.txt", "now");
         },
         {{"C:\\A", "c/a", "c"}}},
        {"link escapes",
         [](CacheCases& t) {
             t.Write("c/b/t.txt", "inside");
             t.Write("out.txt", "outside");
             t.Dir("c/a");
             fs::create_symlink(t.top / "c/b/t.txt", t.top / "c/a/L.TXT");
             LayerLook("C:\\A");
             fs::remove(t.top / "c/b/t.txt");
             fs::create_symlink(t.top / "out.txt", t.top / "c/b/t.txt");
             EXPECT_EQ(t.Create("C:\\A\\L.TXT"), 5);
             EXPECT_EQ(t.Read("out.txt"), "outside");
         },
         {{"C:\\A", "c/a", "c"}}},
        {"replaced file vanished",
         [](CacheCases& t) {
             t.Write("c/f.txt", "old");
             LayerLook("C:");
             pc::DosFile f;
             pc::Assign(f, "C:\\F.TXT");
             pc::Rewrite(f);
             pc::BlockWrite(f, "new", 3);
             fs::remove(t.top / "c/f.txt");
             LayerLook("C:");  // takes the notice of the removal
             pc::Close(f);
             EXPECT_EQ(pc::IOResult(), 0);
         },
         {{"C:", "c", "c"}}},
        {"replaced file renamed away by the layer",
         [](CacheCases& t) {
             t.Write("c/f.txt", "old");
             pc::DosFile f;
             pc::Assign(f, "C:\\F.TXT");
             pc::Rewrite(f);
             pc::BlockWrite(f, "new", 3);
             pc::Rename("C:\\F.TXT", "C:\\G.TXT");
             pc::Close(f);
             EXPECT_EQ(pc::IOResult(), 0);
         },
         {{"C:", "c", "c"}}},
        {"time stamps absorb a change beside a new file",
         [](CacheCases& t) {
             pc::detail::LimitWatchesForTests(0);
             Aged();
             LayerLook("C:");
             pc::DosFile f;
             pc::Assign(f, "C:\\NEW.TXT");
             pc::Rewrite(f);
             pc::BlockWrite(f, "new", 3);
             t.Write("c/other.txt", "beside");
             pc::Close(f);
         },
         {{"C:", "c", "c"}}},
        {"watch limit: a watched listing below directories without one",
         [](CacheCases& t) {
             t.Write("c/a/m/b/f.txt");
             LayerLook("C:\\A\\M\\B");
             // The same B below new folders A and M, and the host's watches used up.
             fs::rename(t.top / "c/a", t.top / "c/a2");
             fs::create_directories(t.top / "c/a/m");
             fs::rename(t.top / "c/a2/m/b", t.top / "c/a/m/b");
             pc::detail::LimitWatchesForTests(4);
             LayerLook("C:\\A\\M\\B");
             // M moved inside A: no watch tells of it.
             fs::rename(t.top / "c/a/m", t.top / "c/a/m2");
             t.Write("c/a/m/b/new.txt");
         },
         {{"C:\\A\\M\\B", "c/a/m/b", "c"}}},
        {"drive folder's parent renamed",
         [](CacheCases& t) {
             t.Write("p/c/old.txt");
             LayerLook("C:");
             fs::rename(t.top / "p", t.top / "p2");
             t.Write("p/c/new.txt");
         },
         {{"C:", "p/c", "p/c"}},
         "C=p/c"},
        {"drive link retargeted",
         [](CacheCases& t) {
             t.Write("p/c/old.txt");
             t.Write("q/c/new.txt");
             LayerLook("C:");
             fs::remove(t.top / "drive");
             fs::create_directory_symlink(t.top / "q/c", t.top / "drive");
         },
         {{"C:", "q/c", "q/c"}},
         "C=drive"},
        {"overlapping drives",
         [](CacheCases& t) {
             t.Write("c/x.txt", "C only");
             fs::create_symlink(t.top / "c/x.txt", t.top / "c/sub/L.TXT");
             LayerLook("C:\\SUB");
             EXPECT_EQ(t.Create("D:\\L.TXT"), 5);
             EXPECT_EQ(t.Read("c/x.txt"), "C only");
         },
         {{"D:", "c/sub", "c/sub"}, {"C:\\SUB", "c/sub", "c"}},
         "C=c;D=c/sub"},
        {"a file system mounted over a listed directory",
         [](CacheCases& t) {
             t.Write("c/sub/under.txt");
             LayerLook("C:\\SUB");
             if (!MountTmpfsOn(t.top / "c/sub")) return;  // the host lets this process mount nothing
             t.Write("c/sub/over.txt");
             usleep(60'000);  // the mount table is asked every 50 ms
         },
         {{"C:\\SUB", "c/sub", "c"}}},
        {"a replacement's hidden file replaced by a link to the root",
         [](CacheCases& t) {
             t.Write("c/x/f.txt", "old");
             LayerLook("C:\\X");
             pc::DosFile f;
             pc::Assign(f, "C:\\X\\F.TXT");
             pc::Rewrite(f);
             pc::BlockWrite(f, "new", 3);
             // Another program puts a link under the hidden name of the new file; Close moves
             // that link over F.TXT.
             fs::create_directory_symlink(t.top / "c", t.top / "c/tmp-link");
             for (auto& e : fs::directory_iterator(t.top / "c/x"))
                 if (pc::dosl::IsReplacementName(e.path().filename().string()))
                     fs::rename(t.top / "c/tmp-link", e.path());
             LayerLook("C:\\X");  // takes the notice of that
             pc::Close(f);
             EXPECT_EQ(pc::IOResult(), 0);
         },
         {{"C:\\X", "c/x", "c"}, {"C:\\X\\F.TXT", "c", "c"}}},
        {"own rename onto a name the run aliased",
         [](CacheCases& t) {
             t.Write("c/F.TXT");
             t.Write("c/f.txt");  // F~1.TXT
             LayerLook("C:");
             t.Write("c/F~1.TXT");  // F~2.TXT: F~1.TXT is given
             LayerLook("C:");
             fs::remove(t.top / "c/F~1.TXT");
             fs::remove(t.top / "c/f.txt");
             LayerLook("C:");
             pc::Rename("C:\\F.TXT", "C:\\F~1.TXT");
             EXPECT_EQ(pc::IOResult(), 0);
             EXPECT_EQ(LayerLook("C:").at(0).name, "F~1.TXT");
             t.Write("c/other.txt");  // any change: the listing is read again
             EXPECT_EQ(LayerLook("C:").at(0).name, "F~1.TXT");
         },
         {{"C:", "c", "c"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        for (auto& e : fs::directory_iterator(top)) fs::remove_all(e.path(), ec);
        Dir("c/sub");
        Dir("p/c");
        Dir("q/c");
        fs::create_directory_symlink(top / "p/c", top / "drive");
        std::string drives;
        for (std::string_view d = c.drives ? c.drives : "C=c"; !d.empty();) {
            std::size_t semi = d.find(';');
            std::string_view one = d.substr(0, semi);
            drives +=
                (drives.empty() ? "" : ";") + std::string(one.substr(0, 2)) + H(std::string(one.substr(2)));
            d = semi == std::string_view::npos ? std::string_view() : d.substr(semi + 1);
        }
        Start(drives, top);
        c.steps(*this);
        for (const auto& [dos, host, root] : c.agree) EXPECT_EQ(Differs(dos, host, root), "") << c.name;
        umount2((top / "c/sub").c_str(), MNT_DETACH);
        pc::detail::LimitWatchesForTests(-1);
    }
}

// Sequences of these steps that the random test found failing (shrunk), each a fixed case:
// on a local disk a directory reached by two paths, with drive links the drive's link
// retargeted, on tmpfs a rename through a link to its own directory's parent, and later on
// tmpfs a directory made under a host name that the run had given an alias before, and with
// drive links D:'s folder renamed and a link to it put in its place.
TEST_F(CacheDifferential, FoundSequencesAgree) {
    const std::vector<std::pair<Config, std::vector<std::uint64_t>>> found = {
        {{"disk"},
         {9448730605672210301u, 2780234620543999021u, 14457012953500629881u, 608934228586153203u,
          6340994269575425000u, 8176529515879142427u, 13419223133566812725u, 524495614083062167u,
          11484053330420540162u, 6863903527121326933u, 6561890298467531487u}},
        {{"drives", -1, false, true}, {6952675091302312420u}},
        {{"tmpfs", -1, false, false, true},
         {1365462566307098289u, 12570544089715135558u, 985384020733419433u, 661584898771900319u,
          1770316535959542447u}},
        {{"tmpfs", -1, false, false, true}, MadeOverAnAlias},
        {{"drives", -1, false, true},
         {14746490882640496790u, 9894682612519813919u, 13010805682621608666u,
          10546650631194868543u, 1145392659565782010u, 16247237223044546417u,
          3530069139970174712u, 14289099141395996321u, 10255772589331431081u,
          1310627590411611227u, 14939685000640792389u, 3676597513819726000u,
          16885952993095701750u, 10538963190607551977u, 4526211037891362651u,
          7112657097158016864u, 5023854884442159078u, 1586955410187423550u,
          1665633326105976322u, 12234663820087563144u, 4389402483344435073u,
          3670316653860360708u, 18239264375863738807u, 7535261409649323506u,
          4190563041940277955u, 11547695952136997558u}},
    };
    for (const auto& [c, steps] : found) {
        if (!Use(c)) continue;
        EXPECT_EQ(Run(steps), -1) << c.name << ": " << failure;
    }
}

TEST_F(CacheDifferential, LocalDisk) { RunConfig({"disk"}); }
TEST_F(CacheDifferential, Tmpfs) { RunConfig({"tmpfs", -1, false, false, true}); }
TEST_F(CacheDifferential, NoNotices) { RunConfig({"no notices", 0}); }
TEST_F(CacheDifferential, FewWatchesOverflowingQueue) { RunConfig({"few watches", 3, true}); }
TEST_F(CacheDifferential, DriveLinksAndOverlappingDrives) { RunConfig({"drives", -1, false, true}); }

}  // namespace
