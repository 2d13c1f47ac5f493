/*
 * Builds the tour's sample SQLite database. Any file already at the path is removed, and raw SQL
 * creates the users table and a unique index on names that ignores case. Two rows are then
 * inserted through a TTable, and only the first gets a generated PNG photo. The picture is drawn
 * pixel by pixel into an RGB buffer and encoded in memory by stb_image_write, whose implementation
 * is compiled into this file with static linkage.
 */
#include "apps/keldialogs/SampleDatabase.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <cmath>
#include <filesystem>
#include <vector>

#include "host/data/DBTables.h"

namespace kel::app {

namespace {

// A small landscape: sky, sun and hills, as a PNG file's bytes.
std::string SamplePhoto() {
  // Each pixel is tested in the order hill, sun, sky. The hill line is 95 plus two sines, so it
  // lies between about 77 and 113. The sun is a disc of radius 20 centred at (150, 40), and every
  // other pixel gets the sky gradient.
  const int w = 200, h = 140;
  std::vector<unsigned char> rgb(static_cast<size_t>(w * h * 3));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &rgb[static_cast<size_t>((y * w + x) * 3)];
      const double hill = 95 + 12 * std::sin(x / 23.0) + 6 * std::sin(x / 7.0);
      const double sun = std::hypot(x - 150.0, y - 40.0);
      if (y > hill) {
        // Green grows with depth below the hill line, reaching at most 120 + (139 - 77) = 182, so
        // it fits in a byte.
        p[0] = 40, p[1] = static_cast<unsigned char>(120 + (y - hill)), p[2] = 50;
      } else if (sun < 20) {
        p[0] = 255, p[1] = 210, p[2] = 60;
      } else {
        p[0] = static_cast<unsigned char>(90 + y / 2), p[1] = static_cast<unsigned char>(150 + y / 3), p[2] = 235;
      }
    }
  std::string png;
  // The callback appends each encoded chunk to the string passed as ctx. The row stride is w * 3
  // because the RGB rows are tightly packed.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<char*>(data), static_cast<size_t>(size));
      },
      &png, w, h, 3, rgb.data(), w * 3);
  return png;
}

}  // namespace

void MakeSampleDatabase(const std::string& path) {
  namespace fs = std::filesystem;
  // A bare file name has no parent path, so no folder is created for it.
  if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path());
  // Removing an absent file returns false rather than throwing, so a first run goes through.
  fs::remove(path);
  // The "mode=rwc" URI option makes SQLite open the file read-write and create it.
  ConnectDatabase("file:" + path + "?mode=rwc")
      ->ExecSQL(
          "CREATE TABLE users (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, password VARCHAR(200),"
          " notes TEXT, photo BLOB);"
          "CREATE UNIQUE INDEX users_name ON users (name COLLATE NOCASE);");
  // The table is opened only after the schema exists, since it reads the users table.
  TTable users(nullptr);
  users.SetDatabaseName(path);
  users.SetTableName("users");
  users.Open();
  struct Row {
    const char* Name;
    const char* Password;
    const char* Notes;
    bool Photo;
  };
  for (const Row& r : {Row{"alice", "secret", "Alice keeps the keys.\nShe logs in every morning at eight.\n", true},
                       Row{"bob", "", "Bob has no password yet.", false}}) {
    users.Insert();
    users.FieldByName("name")->SetAsString(r.Name);
    users.FieldByName("password")->SetAsString(r.Password);
    users.FieldByName("notes")->SetAsString(r.Notes);
    // The photo's PNG bytes are stored through SetAsString, and a row without a photo leaves that
    // column unset.
    if (r.Photo) users.FieldByName("photo")->SetAsString(SamplePhoto());
    users.Post();
  }
}

}  // namespace kel::app
