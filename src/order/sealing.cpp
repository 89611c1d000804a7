#include "order/sealing.h"

#include <sodium.h>

#include "order/order_settings.h"
#include "order/sysop_file.h"
#include "seal/secret.h"
#include "text/dos_error.h"

namespace tallimar {
using namespace gatewright;

std::string RecipientsFileName(const Door& d) {
  std::optional<std::string> named = d.env.Get(kRecipientsSetting.name);
  return named && !named->empty() ? *named : std::string(kRecipientsFile);
}

std::optional<std::vector<seal::PublicKey>> ReadRecipients(FileService& files,
                                                           const Environment& env) {
  std::optional<SysopFile> file =
      ReadSysopFile(files, env, kRecipientsFile, Spelling::kAnyCase, kRecipientsSetting.name,
                    "recipients file");
  if (!file) return std::nullopt;
  seal::RecipientList list = seal::ParseRecipientsFile(file->text);
  seal::Wipe(file->text);
  if (list.fault) {
    std::string where =
        file->path + (list.fault->line ? " line " + std::to_string(list.fault->line) : "");
    throw DosError{2, 0, "recipients file " + where + ": " + list.fault->why, "read " + where};
  }
  return list.keys;
}

std::optional<std::vector<seal::PublicKey>> ReadRecipients(Door& d) {
  return ReadRecipients(d.files, d.env);
}

void LoadRecipients(OrderDoor& od) {
  Door& d = od.door;
  od.os.Recipients = ReadRecipients(d).value_or(std::vector<seal::PublicKey>{});
  // The folder is judged now, not at the end of the dialogue: one that others
  // could empty, or that the door cannot write, ends the run before a question.
  if (!od.os.Recipients.empty()) {
    d.files.PrepareFolder(kSealedDir, kSealedDirMode, FolderVisit::kChange);
  }
}

std::string SealedRecordPath(const std::string& date, const std::string& time, int node) {
  seal::EnsureSodium();
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string tag;
  for (int i = 0; i < 6; ++i) tag += kLetters[randombytes_uniform(sizeof kLetters - 1)];
  std::string stamp;
  if (date.size() == 10 && time.size() == 8) {
    stamp = date.substr(6, 4) + date.substr(0, 2) + date.substr(3, 2) + "-" + time.substr(0, 2) +
            time.substr(3, 2) + time.substr(6, 2);
  }
  return std::string(kSealedDir) + "/" + stamp + "-node" + std::to_string(node) + "-" + tag +
         ".age";
}

}  // namespace tallimar
