#include "framework/ask.h"

namespace gatewright {

Answer Ask(Door& d, const Question& q) {
  GetInput(d, q.maxLen, q.timeoutSecs, q.echoFg, q.echoBg, q.autoReturn ? 1 : 0, q.prompt,
           q.promptFg, q.promptBg, q.row, q.col, q.echo ? 1 : 0, q.edit);
  // GetInput's own flags tell the ends apart: its "-1" is a time-out only
  // when the time-out flag says so.
  if (d.AskedAfterTimeOut) return {Answer::End::kTimedOut, {}};
  if (d.InputBackedOut) return {Answer::End::kBackedOut, {}};
  return {Answer::End::kAnswered, d.InputText};
}

}  // namespace gatewright
