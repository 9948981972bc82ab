/*
 * Deletes a test folder left by an earlier run and creates it again, so that a test meets no stale
 * files.
 */
#include "RenderTestUtil.h"

#include "player/QVLB_Common.h"
#include "vcl/SysUtils.h"

namespace rendertest {

std::string FreshFolder(const std::string& name) {
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  std::string dir = vcl::IncludeTrailingBackslash(tmp) + "qvlb_render_" + name;
  if (vcl::DirectoryExists(dir)) DeleteFolder(dir, true);
  vcl::ForceDirectories(dir);
  return dir + "\\";
}

}  // namespace rendertest
