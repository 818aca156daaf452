// Preloaded into the devpath binary by the tests: statfs and fstatfs answer with the
// efivarfs type for every file under the folder named by DEVPATH_TEST_EFIVARFS, so
// that the tool's refusal to write there can be tried without firmware variables.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <string>

namespace {

constexpr long EfivarfsType = 0xde5e81e4;

// Whether Path, resolved, lies in the faked folder (or is it). A path that does not
// exist yet is judged by its folder.
bool InFakeFolder(const char* Path) {
  const char* Folder = getenv("DEVPATH_TEST_EFIVARFS");
  if (Folder == nullptr || Path == nullptr) return false;
  char Real[PATH_MAX];
  char RealFolder[PATH_MAX];
  if (realpath(Folder, RealFolder) == nullptr) return false;
  std::string Resolved;
  if (realpath(Path, Real) != nullptr) {
    Resolved = Real;
  } else {
    std::string Parent(Path);
    const size_t Slash = Parent.find_last_of('/');
    Parent = Slash == std::string::npos ? "." : Parent.substr(0, Slash == 0 ? 1 : Slash);
    if (realpath(Parent.c_str(), Real) == nullptr) return false;
    Resolved = std::string(Real) + "/x";
  }
  const size_t Length = strlen(RealFolder);
  return Resolved.compare(0, Length, RealFolder) == 0 && (Resolved.size() == Length || Resolved[Length] == '/');
}

template <typename Function>
Function Next(const char* Name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, Name));
}

}  // namespace

extern "C" {

int statfs(const char* Path, struct statfs* Info) noexcept {
  static const auto Real = Next<int (*)(const char*, struct statfs*)>("statfs");
  const int Result = Real(Path, Info);
  if (Result == 0 && InFakeFolder(Path)) Info->f_type = EfivarfsType;
  return Result;
}

int statfs64(const char* Path, struct statfs64* Info) noexcept {
  static const auto Real = Next<int (*)(const char*, struct statfs64*)>("statfs64");
  const int Result = Real(Path, Info);
  if (Result == 0 && InFakeFolder(Path)) Info->f_type = EfivarfsType;
  return Result;
}

int fstatfs(int Fd, struct statfs* Info) noexcept {
  static const auto Real = Next<int (*)(int, struct statfs*)>("fstatfs");
  const int Result = Real(Fd, Info);
  const std::string Link = "/proc/self/fd/" + std::to_string(Fd);
  if (Result == 0 && InFakeFolder(Link.c_str())) Info->f_type = EfivarfsType;
  return Result;
}

int fstatfs64(int Fd, struct statfs64* Info) noexcept {
  static const auto Real = Next<int (*)(int, struct statfs64*)>("fstatfs64");
  const int Result = Real(Fd, Info);
  const std::string Link = "/proc/self/fd/" + std::to_string(Fd);
  if (Result == 0 && InFakeFolder(Link.c_str())) Info->f_type = EfivarfsType;
  return Result;
}
}
