// The setup check's part on what an order leaves: the ledger and the
// notification, the sealed records' folder and the recipients file, the
// leftovers of records half written, the delivery command.
#include "app/checker.h"

namespace tallimar::setup_check {

void Checker::CheckOrderFiles() {
  FileFacts dir = probe_.Probe(".");
  CheckOrderFile("BBSTALLY.TLY", "ledger", dir, true, false);
  CheckOrderFile("lastcall.tly", "notification", dir, true, true);
  CheckOrderFile("GATEWR.ERR", "error log", dir, false, false);
}

// A file an order writes: `card` when it holds card numbers (it must be
// private), `replaced` when it is written to a temporary file beside it and
// renamed (the directory must take new files even when it exists).
void Checker::CheckOrderFile(const char* name, const char* what, const FileFacts& dir, bool card,
                             bool replaced) {
  std::string head = std::string(what) + " " + name;
  std::string path;
  try {
    path = d_.files.ResolveForWrite(name);
  } catch (const DosError& e) {
    r_.Error(head + ": " + Failure(e));
    return;
  }
  FileFacts f = probe_.Probe(path);
  auto problem = [&](const std::string& text) {
    // The error log failing costs a line of it, not an order.
    card ? r_.Error(head + ": " + text) : r_.Warn(head + ": " + text);
  };
  if (!f.exists) {
    if (dir.writable) {
      r_.Ok(head + ": not there yet; the door creates it" + (card ? " (mode 0600)" : ""));
    } else {
      problem("not there, and the directory " + req_.directory +
              " is not writable by this account: the door cannot create it");
    }
    return;
  }
  if (card) {
    // The door's own rule for card data, so the check and the door agree.
    if (std::string why = CardFileRefusalAt(path); !why.empty()) {
      r_.Error(head + ": " + path + " " + why + ": the door refuses to write card numbers into it");
      return;
    }
  }
  if (!f.regular) {
    problem(path + " is not a regular file");
    return;
  }
  bool sound = true;
  if (!f.writable) {
    problem(path + " is not writable by this account");
    sound = false;
  } else if (replaced && !dir.writable) {
    problem("the directory " + req_.directory +
            " is not writable by this account: the door "
            "cannot replace it");
    sound = false;
  }
  if (card && (f.mode & 077) != 0) {
    r_.Error(head + ": mode " + Octal(f.mode) + ", " +
             ((f.mode & 044) ? "others can read it" : "others can write it") +
             ", and it holds card numbers: chmod 600 " + path);
    sound = false;
  }
  if (f.link) r_.Note(head + ": " + path + " is a symbolic link; the door writes through it");
  if (sound) r_.Ok(head + ": writable" + (card ? ", mode " + Octal(f.mode) : ""));
}

// What a door killed while recording left under its temporary names.
void Checker::CheckLeftovers() {
  bool sealing = false;
  try {
    sealing = ReadRecipients(d_).has_value();
  } catch (const DosError&) {
    sealing = true;  // reported with the recipients file
  }
  for (const LeftoverLine& line : RecordLeftovers(d_)) {
    if (sealing && line.whole) {
      r_.Error("left over by a door killed while recording: " + line.text +
               "; it holds a whole card number, and sealing is on");
    } else {
      r_.Warn("left over by a door killed while recording: " + line.text);
    }
  }
}

// Whether orders are sealed, read as start-up reads the recipients file.
void Checker::CheckSealing() {
  std::optional<std::vector<seal::PublicKey>> keys;
  try {
    keys = ReadRecipients(d_);
  } catch (const DosError& e) {
    r_.Error(e.detail + ": the door ends at start, " + Failure(e));
    return;
  }
  if (!keys) {
    r_.Warn(std::string("card numbers are stored in the clear in BBSTALLY.TLY and "
                        "lastcall.tly: to seal them, make a key on your own computer "
                        "(age-keygen -o orders.key) and put its public age1... line into ") +
            kRecipientsFile + " here");
    return;
  }
  const size_t n = keys->size();
  r_.Ok("card numbers are sealed to " + std::to_string(n) +
        (n == 1 ? " recipient" : " recipients") + " of " +
        d_.files.Resolve(RecipientsFileName(d_)).value_or(RecipientsFileName(d_)) +
        ": each order goes whole into " + kSealedDir +
        "/, the ledger and the notification keep them masked");
  CheckClearNumbers();
  // The start-up's own judgement of the folder, looking only.
  try {
    FolderReport folder =
        d_.files.PrepareFolder(kSealedDir, kSealedDirMode, FolderVisit::kLookOnly);
    const std::string dir = d_.files.ResolveForWrite(kSealedDir);
    if (folder.narrowedFrom != 0) {
      r_.Warn(dir + " has mode " + Octal(folder.narrowedFrom) + ": the door narrows it to " +
              Octal(folder.narrowedFrom & kSealedDirMode) + " at start");
    }
  } catch (const DosError& e) {
    r_.Error(e.detail + ": the door ends at start, " + Failure(e));
  }
}

// With sealing on, whole card numbers of orders taken before it was on.
void Checker::CheckClearNumbers() {
  size_t lines = 0;
  bool notice = false;
  try {
    if (std::optional<std::string> ledger = d_.files.Resolve("BBSTALLY.TLY")) {
      constexpr size_t kChunk = 64 * 1024;
      const uint64_t size = d_.files.Size(*ledger);
      // Lines as --seal-ledger takes them: ended by CR LF, LF or CR alike.
      LedgerLineSplitter splitter;
      auto count = [&](const LedgerLineView& line) { lines += LedgerLineIsClear(line.text); };
      for (uint64_t at = 0; at < size; at += kChunk) {
        seal::SecretText chunk(d_.files.ReadAt(*ledger, at, kChunk));
        splitter.Feed(chunk.str(), at + kChunk >= size, count);
      }
    }
    if (d_.files.Resolve("lastcall.tly")) {
      std::string text = d_.files.ReadAll("lastcall.tly");
      notice = NoticeIsClear(text);
      seal::Wipe(text);
    }
  } catch (const DosError&) {
    return;  // the order files' own lines above say why they cannot be read
  }
  if (lines > 0) {
    r_.Error("the ledger BBSTALLY.TLY still holds " + std::to_string(lines) +
             (lines == 1 ? " card number" : " card numbers") +
             " in the clear, from before sealing: tallimar --seal-ledger seals " +
             (lines == 1 ? "it" : "them") + " and masks the ledger");
  }
  if (notice) {
    r_.Error(
        "the notification lastcall.tly still holds a card number in the clear: "
        "tallimar --seal-ledger seals and masks it");
  }
}

// Whether each order is handed to a command, read as start-up reads the
// delivery file; nothing is run.
void Checker::CheckDelivery() {
  std::optional<DeliveryCommand> command;
  try {
    command = ReadDelivery(od_);
  } catch (const DosError& e) {
    r_.Error(e.detail + ": the door ends at start, " + Failure(e));
    return;
  }
  if (!command) {
    if (const std::optional<std::string> other = OtherSpellingOfDeliverFile(d_)) {
      r_.Error("no delivery command: " + *other +
               " is here, but the door reads its command only from " + kDeliverFile +
               ", spelled so: mv " + *other + " " + kDeliverFile);
      return;
    }
    r_.Note(std::string("no delivery command: orders stay in the files here; to have each "
                        "one handed to a command (mail to you), put its line into ") +
            kDeliverFile + " here");
    return;
  }
  r_.Ok("each recorded order is delivered: " + ShownCommand(command->program, command->words) +
        " (" + command->file + " line " + std::to_string(command->line) +
        "), with no shell, the notification with the card number masked on its input and "
        "its file's path in TALLIMAR_NOTIFICATION; nothing is run now, "
        "tallimar --deliver-test runs it once");
  bool sealing = false;
  try {
    sealing = ReadRecipients(d_).has_value();
  } catch (const DosError&) {
    sealing = true;  // reported above
  }
  if (!sealing) {
    r_.Warn(
        "sealing is off, so the file TALLIMAR_NOTIFICATION names holds each whole card "
        "number, and a delivery command that reads it can pass it on: with sealing on "
        "it holds the masked number, and the command gets the sealed record");
  }
}

}  // namespace tallimar::setup_check
