#include "order/sealing.h"

#include <sodium.h>

#include "door_end.h"
#include "seal/secret.h"

namespace tallimar {

std::string RecipientsFileName(const Door& d) {
  std::optional<std::string> named = d.env.Get("GATEWRIGHT_RECIPIENTS");
  return named && !named->empty() ? *named : std::string(kRecipientsFile);
}

std::optional<std::vector<seal::PublicKey>> ReadRecipients(Door& d) {
  const std::string name = RecipientsFileName(d);
  const bool named = name != kRecipientsFile;
  std::optional<std::string> found = d.files.Resolve(name);
  if (!found) {
    // A sysop who names a file means to seal: a missing one is no reason to
    // write card numbers in the clear.
    if (named)
      throw DosError{53, 0, "recipients file " + name + " (GATEWRIGHT_RECIPIENTS) is not there"};
    return std::nullopt;
  }
  std::string text;
  try {
    text = d.files.ReadGuarded(*found);
  } catch (const DosError& e) {
    throw DosError{e.number, 0, "recipients file: " + e.detail};
  }
  seal::RecipientList list = seal::ParseRecipientsFile(text);
  if (list.fault) {
    std::string where =
        *found + (list.fault->line ? " line " + std::to_string(list.fault->line) : "");
    throw DosError{2, 0, "recipients file " + where + ": " + list.fault->why};
  }
  return list.keys;
}

void LoadRecipients(Door& d) {
  d.os.Recipients = ReadRecipients(d).value_or(std::vector<seal::PublicKey>{});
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
