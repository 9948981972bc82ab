/*
 * Has libzip write the archive into a growable memory source, then reads that source back into a
 * vector. Each failure path releases what is still held before it raises.
 */
#include "ZipBuilder.h"

#include <zip.h>

#include <cstdio>
#include <stdexcept>

namespace zipbuilder {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<uint8_t> MakeZip(const std::vector<ZipItem>& Items) {
  // libzip writes no file at all for an empty archive: the end record alone.
  if (Items.empty()) {
    std::vector<uint8_t> eocd(22, 0);
    eocd[0] = 'P', eocd[1] = 'K', eocd[2] = 5, eocd[3] = 6;
    return eocd;
  }
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* buf = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (!buf) throw std::runtime_error("zip buffer");
  // Kept past zip_close so the finished archive can be read back from it.
  zip_source_keep(buf);
  zip_t* za = zip_open_from_source(buf, ZIP_TRUNCATE, &err);
  if (!za) {
    zip_source_free(buf);
    throw std::runtime_error("zip open");
  }
  for (const ZipItem& it : Items) {
    // The final 0 leaves the bytes owned by Items; libzip reads them only in zip_close, so Items
    // must stay unchanged until then.
    zip_source_t* s = zip_source_buffer(za, it.Data.data(), it.Data.size(), 0);
    zip_int64_t idx = s ? zip_file_add(za, it.Name.c_str(), s, ZIP_FL_ENC_RAW) : -1;
    if (idx < 0) {
      // A successful zip_file_add hands the source to the archive, so it is freed here only when
      // the add failed.
      if (s) zip_source_free(s);
      zip_discard(za);
      zip_source_free(buf);
      throw std::runtime_error("zip add " + it.Name);
    }
    zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), it.Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  if (zip_close(za) < 0) {
    // A failed zip_close leaves the archive open, and zip_discard then drops it without writing.
    zip_discard(za);
    zip_source_free(buf);
    throw std::runtime_error("zip close");
  }
  std::vector<uint8_t> out;
  if (zip_source_open(buf) == 0) {
    // The position at the end gives the archive's size; reading must start again from 0.
    zip_source_seek(buf, 0, SEEK_END);
    zip_int64_t n = zip_source_tell(buf);
    zip_source_seek(buf, 0, SEEK_SET);
    if (n > 0) {
      out.resize(static_cast<size_t>(n));
      zip_source_read(buf, out.data(), out.size());
    }
    zip_source_close(buf);
  }
  zip_source_free(buf);
  if (out.empty() && !Items.empty()) throw std::runtime_error("zip read back");
  return out;
}

}  // namespace zipbuilder
