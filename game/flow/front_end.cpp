#include "game/flow/front_end.h"

#include "engine/core/task.h"
#include "engine/render/fade.h"
#include "game/flow/context.h"
#include "game/flow/logo.h"
#include "game/flow/ranking.h"
#include "game/flow/screen_loop.h"
#include "game/flow/title.h"

int InitFrontEnd() { return 1; }

void TermFrontEnd() {}

int RunFrontEnd() {
    int start = 0;
    if (InitFrontEnd()) {
        start = ShowFrontEnd() == CTitle::kStart ? 1 : 0;
        TermFrontEnd();
    }
    return start;
}

int ShowFrontEnd() {
    CContext* context = GetContext();
    if (!context->IsLogoShown()) {
        {
            CLogo logo;
            RunScreen(&logo);
        }
        // Once per run, also when a quit cut it short.
        context->SetLogoShown(1);
    }
    while (!GetTaskManager()->IsQuit()) {
        int chosen = CTitle::kEnded;
        {
            CTitle title;
            chosen = title.Run();
        }
        if (chosen != CTitle::kRanking) return chosen;
        // The title's fade-out left the screen black: the ranking draws its own entrance.
        if (IFade* fade = GetFadeManager()->GetDefaultFade()) fade->Hide();
        CRanking ranking;
        RunScreen(&ranking);
    }
    return CTitle::kEnded;
}
