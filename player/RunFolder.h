// The temporary folder of one run: taken so that no live run shares it,
// and cleaned of exactly what this run wrote there.
#pragma once
#include <windows.h>

#include <functional>
#include <mutex>
#include <map>
#include <string>

class TRunFolder {
 public:
  TRunFolder() = default;
  ~TRunFolder();
  TRunFolder(const TRunFolder&) = delete;
  TRunFolder& operator=(const TRunFolder&) = delete;

  // Takes Folder unless a live run holds it. The hold is a named object that
  // goes with this run, or with its process however that ends.
  bool Claim(const std::string& Folder);
  // Claims the first free folder of Candidate(0) .. Candidate(Count - 1).
  bool ClaimFirstFree(const std::function<std::string(int)>& Candidate, int Count);
  // Takes Folder without a hold (a run that another guard keeps single).
  void Use(const std::string& Folder);
  // The folder, ending in a backslash; empty before it is taken.
  const std::string& Path() const { return FPath; }

  // Creates the folder when it is missing, noting that this run made it.
  void Create();
  // Creates File, replacing one, and notes it as this run's; raises, noting
  // nothing, when it cannot be created (a file another run holds open).
  void CreateFile(const std::string& File);
  // Notes a file that this run created or replaced; from any thread.
  void Written(const std::string& File);

  // Deletes every file this run wrote, then the folder when this run made it
  // and nothing else is left in it; gives up the hold.
  void RemoveWritten();

  // The name of the object that holds Folder.
  static std::string ClaimName(const std::string& Folder);

 private:
  void Release();

  std::string FPath;
  HANDLE FClaim = nullptr;
  bool FMade = false;
  std::mutex FLock;
  // By lower-cased path, the path as written: under Wine a path spelt in
  // another case is found only by searching the folders on its way.
  std::map<std::string, std::string> FFiles;
};
