// The check of the whole firmware file at the start of a write run: the
// steps load only what falls in their section and stop at the end record, so
// data no memory takes, or data after the end record, would never be written
// and the run would still end in "OK". The operator is asked first.

#include <vector>

#include "Filecheck.h"
#include "Filecontents.h"
#include "Filefingerprint.h"
#include "Mainform.h"
#include "Memsection.h"
#include "Pathtext.h"
#include "Unwrittentext.h"

void TMainForm::CheckWholeFile(std::function<void()> go) {
  FFileCheck.reset();
  std::vector<TSectionWindow> windows;
  for (int slot : {0, 1})
    if (const TMemSection* s = Section(slot))
      windows.push_back({s->StartAddress, uint64_t{s->PageCount} * s->PageSize});
  // Read once: the check and the digest are of the same bytes. The steps
  // then check that they read the content checked here, not a file replaced
  // since.
  TFileContents contents;
  contents.Load(PathBytes(FHexFileName));
  const TFileCheck check = CheckImageContents(contents, FImageReader, windows);
  const std::optional<QByteArray> digest = ContentsFingerprint(contents);
  if (FRunFileDigest && digest) *FRunFileDigest = *digest;
  // A file that cannot be read is the first step's to report, in its words.
  if (!check.Opened || check.Result != 0 || !check.LosesData()) {
    if (check.Opened && check.Result == 0) FFileCheck = check;
    go();
    return;
  }
  FFileCheck = check;
  AskThen(UnwrittenDataQuestion(FHexFileName, check), TMsgIcon::Warning, mbYes | mbNo, mbNo,
          [this, go = std::move(go)](TModalResult answer) {
            // The run may have ended while the question waited or was open (the connection went).
            if (FPhase != TRunPhase::Step) return;
            if (answer == TModalResult::mrYes) {
              go();
              return;
            }
            AbortRun(TRunOutcome::UnwrittenData, FormMessage(TMessageId::WriteDeclined), TRunEndView::Restore,
                     TMsgIcon::Information);
          });
}
