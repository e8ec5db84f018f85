// Host failures as the DOS codes DOS gives for the same situation.
#include <cerrno>

#include "dos/DosState.h"

namespace pc::dosl {

int DosCode(int err, int notFound) {
    switch (err) {
    case 0: return 0;
    case ENOENT: return notFound;
    case ENOTDIR: case ENAMETOOLONG: return 3;
    case EACCES: case EPERM: case EEXIST: case ENOTEMPTY: case EISDIR: case ELOOP: case EBUSY:
    case EINVAL: case ETXTBSY: return 5;
    case EMFILE: case ENFILE: return 4;
    case EBADF: return 6;
    case EROFS: return 150;
    case EXDEV: return 17;
    case ENOMEM: return 8;
    case ENOSPC: case EDQUOT: return 101;
    default: return 162;
    }
}

}  // namespace pc::dosl
