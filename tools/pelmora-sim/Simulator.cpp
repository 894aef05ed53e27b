/*
 * Plays the real game form headless on a virtual clock and writes what happens as transcript
 * lines. Construction sets the form up with a scratch settings store and presses keys until play
 * begins. Run then jumps from deadline to deadline, and after each jump compares a new snapshot of
 * the game with the last one to recognise ticks, steps, level changes and the end. Ticks drive the
 * automatic player, whose presses enter as key events, while a repeating deadline answers modal
 * boxes. Run returns at a stop condition, a stall or the return to the title, and can be called
 * again after a stop.
 */
#include "Simulator.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <system_error>

#include "app/fmain.h"
#include "data/MemberData.h"
#include "dialogs/fGameOver.h"
#include "dialogs/fGetName.h"
#include "game/GameRules.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/ScratchFolder.h"
#include "platform/SoundOut.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "playback/uTimer.h"

namespace sim {

namespace fs = std::filesystem;

namespace {

// The clock counts microseconds: multiply milliseconds by this before handing them to the clock or
// loop, divide when reading back.
constexpr plat::TimeUs kMs = 1000;
constexpr int kHandPeriodMs = 100;

// Counts characters by skipping UTF-8 continuation bytes, which have the form 10xxxxxx: "あa" is
// four bytes but gives 2.
size_t Utf8Length(const std::string& s) {
  return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

struct Simulator::Impl {
  // What the game shows between two observations.
  struct Snapshot {
    int32_t Seq = 0, Turn = 0, Level = 1, Call = 7, InPhrase = 0, PhraseLength = 7, Score = 0;
    int32_t Screen = 0, TickMs = 0;
    uint16_t Gauge = 0;
    bool Answered = false;
  };

  // Members are initialised in the order they are declared, so clock already exists when app takes
  // it.
  Impl(Options o, std::ostream& os)
      : opt(std::move(o)), out(os), scratch("pelmora-sim"), app(clock, Headless()) {
    scratch.RemoveOnSignals();
  }

  static plat::AppOptions Headless() {
    plat::AppOptions a;
    a.Headless = true;
    // Nobody looks at the window: its frames are never composed.
    a.ComposeWhenRead = true;
    return a;
  }

  void Prepare();
  void StartGame();
  Result Run(const Stop& stop);

  Snapshot Take() const;
  void Observe();
  void OnTick(const Snapshot& before, const Snapshot& now);
  void PlayerAfterTick(const Snapshot& now);
  void Press(char side);
  void Post(plat::InputEvent::Kind kind, int vk, uint32_t ch = 0);
  // A key as a hand gives it: down, its character, up.
  void PostStroke(int vk, uint32_t ch);
  void Key(int vk, uint32_t ch);  // posted and handled at once
  void ReportSounds();
  void ArmHand();
  void HandTick();
  bool Stalled() const;
  bool StopReached(const Stop& stop) const;
  Result Current() const;

  // A line of the transcript, when its class is wanted.
  std::ostream* Line(unsigned cls, int64_t atMs = -1) {
    // Null means the caller writes nothing. Otherwise the time is already in the stream, so the
    // caller has to finish the line, newline included.
    if (opt.ResultOnly || (opt.Log & cls) == 0) return nullptr;
    out << (atMs < 0 ? NowMs() : atMs) << ' ';
    return &out;
  }
  int64_t NowMs() const { return clock.Now() / kMs; }

  Options opt;
  std::ostream& out;
  // The settings store and a copy of the best scores, gone however the run
  // ends; everything that writes into it goes first.
  plat::ScratchFolder scratch;
  plat::VirtualClock clock;
  plat::Application app;
  plat::RecordingSoundOut sound{clock};
  std::unique_ptr<plat::Registry> registry;
  // Built from app, sound and the registry, so it is declared after them and destroyed before
  // them.
  std::unique_ptr<TFormMain> form;
  // Borrowed from form in Prepare; valid as long as form is.
  TMemberData* md = nullptr;

  Snapshot last;
  // bars counts over the whole game; levelBars and levelTicks go back to zero at each level-up.
  int bars = 0, levelBars = 0;
  int64_t ticks = 0, levelTicks = 0;
  int level = 1;
  int32_t score = 0;
  int endAction = 0;
  bool ended = false, stalled = false;
  // Bar presses are looked through again on every tick in the beat step, while timed ones are used
  // up in order through nextTimed.
  std::vector<ScriptedPress> barPresses, timedPresses;  // timed ones sorted
  size_t nextTimed = 0;

  // handWanted keeps the box-answering deadline renewing itself; handPending keeps a second one
  // from being queued beside it.
  bool handWanted = false, handPending = false;
  // The modal box last looked at and when it was first seen, from which HandTick measures the
  // answer delay.
  plat::Form* seenBox = nullptr;
  int64_t seenAt = 0;
};

void Simulator::Impl::Prepare() {
  if (!fs::is_directory(opt.Folder)) {
    throw std::runtime_error("not a folder: " + opt.Folder.string());
  }
  // The settings store is never the player's own.
  registry = std::make_unique<plat::Registry>(scratch.Path() / "registry.txt");
  fs::path scoreFolder = opt.Folder;
  if (!opt.WriteScores) {
    // The pairs are read where they are. The best scores, which a game may
    // write, are copied: the part of the file the game reads.
    scoreFolder = scratch.Path();
    if (const auto table =
            plat::ReadFileHead(opt.Folder / kBestScoreFileName, kBestScoreFileSize)) {
      if (const std::error_code why = plat::SaveFile(scoreFolder / kBestScoreFileName, *table)) {
        throw std::system_error(why, "cannot copy the best scores");
      }
    }
  }
  form = std::make_unique<TFormMain>(app, sound, *registry,
                                     TFormFolders{.Program = opt.Folder.string(),
                                                  .BestScores = scoreFolder.string(),
                                                  .PlayerPairs = {},
                                                  .BestScoreSeed = {}},
                                     opt.Seed);
  md = form->MemberData.get();

  for (const ScriptedPress& p : opt.Presses) (p.Bar > 0 ? barPresses : timedPresses).push_back(p);
  // The sort is stable so that presses given for the same millisecond keep the order in which they
  // were listed.
  std::stable_sort(
      timedPresses.begin(), timedPresses.end(),
      [](const ScriptedPress& a, const ScriptedPress& b) { return a.TimeMs < b.TimeMs; });
}

// Takes the game from the title into play, or sets stalled, which makes Run return at once.
// Presses and ticks are counted only from here on.
void Simulator::Impl::StartGame() {
  // A box may open on the way in (no member file, a pair that does not load).
  handWanted = true;
  // Armed before Show, so that a box opened inside it finds a deadline already waiting to answer
  // it.
  ArmHand();
  form->Show();
  if (!form->Showing() || form->ScreenState != kStateTitle) {
    if (std::ostream* o = Line(kLogStep)) *o << "stalled no usable member file\n";
    stalled = true;
    return;
  }
  // Start on the title screen; in the selection, step to the pair and take it.
  const bool selection = md->MemberFiles.size() > 1;
  Key('Z', 'z');
  // With several member files the first Z leads to the selection. For Pair = 2 that makes three Z
  // presses, one to leave the title and two to step, and then X to take the pair.
  if (selection) {
    for (int i = 0; i < opt.Pair; ++i) Key('Z', 'z');
    Key('X', 'x');
  }
  if (form->ScreenState != kStatePlay || !md->GameTurnTimer->Enabled()) {
    if (std::ostream* o = Line(kLogStep)) *o << "stalled the game did not start\n";
    stalled = true;
    return;
  }
  handWanted = false;
  if (std::ostream* o = Line(kLogStep)) {
    *o << "start pair=" << md->MemberFiles[size_t(md->MemberFileIndex)] << " lead=" << md->Turn
       << '\n';
  }
  // Sounds made on the way in are dropped, and the snapshot taken now is the baseline for the
  // first Observe.
  sound.Clear();
  last = Take();
}

Simulator::Impl::Snapshot Simulator::Impl::Take() const {
  Snapshot s;
  s.Seq = md->SeqStep;
  s.Turn = md->Turn;
  s.Level = md->Level;
  s.Call = md->CallAction;
  s.InPhrase = md->BarInPhrase;
  s.PhraseLength = md->PhraseLength;
  s.Score = form->Score();
  s.Screen = form->ScreenState;
  s.TickMs = TimerSlots[3].Interval;
  s.Gauge = md->Gauge;
  s.Answered = md->Answered;
  return s;
}

// Only queues the event; the game sees it when the loop next runs.
void Simulator::Impl::Post(plat::InputEvent::Kind kind, int vk, uint32_t ch) {
  plat::InputEvent e;
  e.Type = kind;
  e.Key = vk;
  e.Char = ch;
  app.Loop().Post(e);
}

void Simulator::Impl::PostStroke(int vk, uint32_t ch) {
  Post(plat::InputEvent::Kind::KeyDown, vk);
  if (ch != 0) Post(plat::InputEvent::Kind::KeyPress, 0, ch);
  Post(plat::InputEvent::Kind::KeyUp, vk);
}

// Handling the stroke before returning is what lets Press compare the game just before and just
// after it.
void Simulator::Impl::Key(int vk, uint32_t ch) {
  PostStroke(vk, ch);
  // Only the input: anything due later keeps its time.
  while (app.Loop().RunOnce()) {
  }
}

void Simulator::Impl::Press(char side) {
  // D is the side the current call asks for and W the other one. With a left call D becomes L and
  // the Z key; with any other call it becomes R and the X key. After this line a D is already L or
  // R, so the next test leaves it alone.
  if (side == 'D') side = md->CallAction == role::kLeftCall ? 'L' : 'R';
  if (side == 'W') side = md->CallAction == role::kLeftCall ? 'R' : 'L';
  // The outcome is read off two snapshots around the key: a press outside the beat step or in an
  // answered bar is ignored, a move to the game-over step is a miss, and anything else scores the
  // difference. A score going from 300 to 350 logs points=50.
  const Snapshot before = Take();
  const bool left = side == 'L';
  Key(left ? 'Z' : 'X', left ? 'z' : 'x');
  const Snapshot now = Take();

  if (std::ostream* o = Line(kLogPress)) {
    *o << "press side=" << side << " bar=" << bars << " turn=" << before.Turn
       << " call=" << before.Call << " gauge=" << before.Gauge;
    if (before.Seq != game::kBeatStep || before.Answered) {
      *o << " ignored\n";
    } else if (now.Seq == game::kGameOverFirstStep) {
      *o << " miss end_action=" << md->EndAction << '\n';
    } else {
      *o << " points=" << (now.Score - before.Score) << " score=" << now.Score << '\n';
    }
  }
  ReportSounds();
  // A miss ends the game inside the key press. Because last is replaced below, Observe will not
  // see this change from the beat step, so the end action is kept and the hand armed here, as
  // OnTick does for a game lost on a tick.
  if (before.Seq == game::kBeatStep && now.Seq == game::kGameOverFirstStep) {
    endAction = md->EndAction;
    if (std::ostream* o = Line(kLogLevel)) {
      *o << "gameover end_action=" << endAction << " level=" << now.Level << " score=" << now.Score
         << '\n';
    }
    handWanted = true;
    ArmHand();
  }
  score = now.Score;
  // Moves the baseline past the press, so that the next Observe does not take its effects for a
  // tick.
  last = now;
}

// Names each recorded sound by comparing its bytes with the member data. Sounds with equal bytes
// go to the first match: a current action, then the pair action, a shared sound and at last any
// action of either member.
void Simulator::Impl::ReportSounds() {
  for (const auto& call : sound.Calls()) {
    if (call.IsStop) continue;
    // Sounds carry the time they started: the game-over sound starts before
    // its dialog, whose answer comes first in the transcript otherwise.
    std::ostream* o = Line(kLogAction, call.At / kMs);
    if (o == nullptr) continue;
    auto same = [&](const TDataBlock& b) {
      // The sizes are compared first, so memcmp never reads past the shorter block.
      return !b.Absent() && b.Data.size() == call.Wave.size() &&
             std::memcmp(b.Data.data(), call.Wave.data(), call.Wave.size()) == 0;
    };
    bool named = false;
    // The action just started is the member's current one.
    for (int m = 0; m < 2 && !named; ++m) {
      const TAction* a = md->CurrentAction[m];
      const TAction* first = md->Members[m].Actions.data();
      // The current action may point outside the member's own table; the range check makes a -
      // first a real action number.
      if (a != nullptr && a >= first && a < first + kActionCount && same(a->Sound)) {
        *o << "action member=" << m << " action=" << (a - first) << '\n';
        named = true;
      }
    }
    if (!named && same(md->PairAction.Sound)) {
      *o << "action pair\n";
      named = true;
    }
    for (int k = 0; k < kSharedSoundCount && !named; ++k) {
      if (same(md->SharedSounds[size_t(k)])) {
        *o << "sound shared=" << k << '\n';
        named = true;
      }
    }
    for (int m = 0; m < 2 && !named; ++m) {
      // Reached by a sound whose action is no longer the current one.
      for (int a = 0; a < kActionCount && !named; ++a) {
        if (same(md->Members[size_t(m)].Actions[size_t(a)].Sound)) {
          *o << "action member=" << m << " action=" << a << '\n';
          named = true;
        }
      }
    }
    if (!named) *o << "sound unknown bytes=" << call.Wave.size() << '\n';
  }
  // Cleared even when nothing was logged, so that a sound is reported once and the list does not
  // grow.
  sound.Clear();
}

// Works out what the last jump did from the difference between two snapshots. It has to run after
// each jump, since changes that pile up between two calls would be seen as one.
void Simulator::Impl::Observe() {
  const Snapshot now = Take();
  // A tick shows as a change of gauge, or as the beat step being left, for instance at game over.
  // OnTick runs first so that the lines below use its updated bar counts.
  const bool tick = last.Seq == game::kBeatStep && (now.Gauge != last.Gauge || now.Seq != last.Seq);
  if (tick) OnTick(last, now);
  // Sequencer steps that ran (not the beat's own changes of the step). A
  // step's line carries the time it finished: after its dialogs, if any.
  if (!tick && now.Seq != last.Seq && last.Screen == kStatePlay) {
    if (std::ostream* o = Line(kLogStep)) {
      *o << "step " << last.Seq << " next=" << now.Seq;
      if (last.Seq == 0) *o << " levelmsg=" << now.Level;
      *o << '\n';
    }
  }
  ReportSounds();
  if (now.TickMs != last.TickMs && (now.Seq == game::kBeatStep || last.Seq == 8)) {
    if (std::ostream* o = Line(kLogTempo)) {
      *o << "tempo ms=" << now.TickMs << " level=" << now.Level;
      // A speed-up at a bar end counts from the bar that tick began.
      if (tick) *o << " lbar=" << levelBars;
      *o << '\n';
    }
  }
  // Taken only during play, so the result keeps the last values of the game whatever the title
  // screen does to them.
  if (now.Screen == kStatePlay) {
    level = now.Level;
    score = now.Score;
  }
  if (last.Screen == kStatePlay && now.Screen == kStateTitle) {
    ended = true;
    handWanted = false;
    if (std::ostream* o = Line(kLogStep)) *o << "title seq=" << now.Seq << '\n';
  }
  last = now;
  if (!ended && !stalled && Stalled()) {
    if (std::ostream* o = Line(kLogStep)) *o << "stalled\n";
    stalled = true;
  }
  // Comes after last = now, because Press stores a newer snapshot in last that must not be
  // overwritten by this older one.
  if (tick && now.Seq == game::kBeatStep) PlayerAfterTick(now);
}

void Simulator::Impl::OnTick(const Snapshot& before, const Snapshot& now) {
  ++ticks;
  ++levelTicks;
  // Gauge 1 opens a bar. Both counters start at 0, so the first such tick is logged as bar=1.
  if (now.Seq == game::kBeatStep && now.Gauge == 1) {
    ++bars;
    ++levelBars;
  }
  if (std::ostream* o = Line(kLogTick)) {
    *o << "tick level=" << now.Level << " bar=" << bars << " lbar=" << levelBars
       << " turn=" << now.Turn << " call=" << now.Call << " gauge=" << now.Gauge
       << " bip=" << now.InPhrase << " plen=" << now.PhraseLength << '\n';
  }
  if (now.Level != before.Level) {
    if (std::ostream* o = Line(kLogLevel)) {
      *o << "levelup level=" << now.Level << " score=" << now.Score << " lbars=" << levelBars
         << " lticks=" << levelTicks << '\n';
    }
    // Reset only after the level-up line is written: the tick that raised the level still counts
    // towards the level it finished.
    levelBars = 0;
    levelTicks = 0;
  }
  if (now.Seq == game::kGameOverFirstStep) {
    endAction = md->EndAction;
    if (std::ostream* o = Line(kLogLevel)) {
      *o << "gameover end_action=" << endAction << " level=" << now.Level << " score=" << now.Score
         << '\n';
    }
    handWanted = true;
    ArmHand();
  }
}

void Simulator::Impl::PlayerAfterTick(const Snapshot& now) {
  // A bar the script presses in is left to the script. Otherwise the hand's
  // own press would come first and the scripted one, a second press in the
  // bar, would only be ignored.
  bool scripted = false;
  // The loop does not stop at the first match, so a script can press several times in a bar, each
  // at its own gauge.
  for (const ScriptedPress& p : barPresses) {
    if (p.Bar != bars) continue;
    scripted = true;
    if (p.Gauge == now.Gauge) Press(p.Side);
  }
  if (scripted) return;
  int gauge = 0;
  switch (opt.Hand) {
    case Player::Perfect:
      gauge = 4;
      break;
    case Player::Early:
      gauge = 3;
      break;
    case Player::Late:
      gauge = 5;
      break;
    case Player::None:
      break;
  }
  // A gauge of 0 means the hand never presses. Otherwise it answers once, on the player's own
  // turn, with the side the call asks for: Early one gauge step before Perfect, Late one after.
  if (gauge != 0 && now.Turn == game::kPlayerTurn && !now.Answered && now.Gauge == gauge)
    Press('D');
}

void Simulator::Impl::ArmHand() {
  if (handPending) return;
  handPending = true;
  app.Loop().AddDeadline(clock.Now() + kHandPeriodMs * kMs, [this] {
    // Cleared before the tick, as ArmHand would otherwise return at once and the chain would end.
    // It ends by itself when handWanted is false.
    handPending = false;
    HandTick();
    if (handWanted) ArmHand();
  });
}

void Simulator::Impl::HandTick() {
  plat::Form* box = app.TopModal();
  if (box == nullptr) {
    seenBox = nullptr;
    return;
  }
  if (box != seenBox) {
    seenBox = box;
    seenAt = NowMs();
  }
  // Boxes are looked at every 100 ms, so the delay rounds up to the next look: with a delay of
  // 250, a box first seen at 1000 is answered at 1300. A delay of 0 answers at the first look.
  if (NowMs() - seenAt < opt.AnswerDelayMs) return;
  seenBox = nullptr;  // a box that stays up is answered again
  ReportSounds();     // what the step started before its box opened
  if (auto* name = dynamic_cast<TFrm_YourName*>(box)) {
    // One Backspace goes out per character, not per byte, to empty the field before the new name
    // is posted.
    const size_t old = Utf8Length(name->Txt_YourName.Text());
    for (size_t i = 0; i < old; ++i) Post(plat::InputEvent::Kind::KeyDown, plat::vk::Back);
    plat::InputEvent text;
    text.Type = plat::InputEvent::Kind::TextInput;
    text.Text = opt.Name;
    app.Loop().Post(text);
    if (std::ostream* o = Line(kLogStep)) *o << "dialog name=\"" << opt.Name << "\" enter\n";
  } else if (dynamic_cast<TFrm_GameOverMsg*>(box) != nullptr) {
    if (std::ostream* o = Line(kLogStep)) *o << "dialog gameover enter\n";
  } else {
    // Any other box (a load or write warning) is dismissed, never retried.
    if (std::ostream* o = Line(kLogStep)) *o << "dialog other escape\n";
    PostStroke(plat::vk::Escape, 27);
    return;
  }
  // Shared by the name and game-over boxes. It is queued behind any name text, so the name is in
  // the field before Return confirms it.
  PostStroke(plat::vk::Return, '\r');
}

// True when play is on screen with no box open, the turn timer off and every timer slot idle, so
// no timer is left to move the game on.
bool Simulator::Impl::Stalled() const {
  if (form->ScreenState != kStatePlay || app.TopModal() != nullptr) return false;
  if (md->GameTurnTimer->Enabled()) return false;
  for (int slot = 0; slot < kTimerSlotCount; ++slot) {
    if (IsSlotActive(slot)) return false;
  }
  return true;
}

// Any one condition is enough, and a field of 0 is not tested.
bool Simulator::Impl::StopReached(const Stop& stop) const {
  return (stop.Level > 0 && level >= stop.Level) || (stop.Bars > 0 && bars >= stop.Bars) ||
         (stop.Ticks > 0 && ticks >= stop.Ticks) || (stop.TimeMs > 0 && NowMs() >= stop.TimeMs);
}

Result Simulator::Impl::Current() const {
  Result r;
  r.Level = level;
  r.Score = score;
  r.Bars = bars;
  r.Ticks = ticks;
  // Stays 0 until the game is back at the title, even if the game-over step was already seen.
  r.EndAction = ended ? endAction : 0;
  r.TimeMs = NowMs();
  r.Ended = ended;
  r.Stalled = stalled;
  return r;
}

Result Simulator::Impl::Run(const Stop& stop) {
  plat::EventLoop& loop = app.Loop();
  while (!ended && !stalled && !StopReached(stop)) {
    if (loop.QuitRequested()) {
      // The window closed itself (no member file left at the title).
      if (std::ostream* o = Line(kLogStep)) *o << "stalled the window closed\n";
      stalled = true;
      break;
    }
    plat::TimeUs next = loop.NextDeadline();
    if (nextTimed < timedPresses.size()) {
      const plat::TimeUs at = timedPresses[nextTimed].TimeMs * kMs;
      // The earlier of deadline and scripted press wins. A press time that has already passed is
      // raised to now, since the clock cannot go back.
      if (next < 0 || at < next) next = std::max(at, clock.Now());
    }
    if (next < 0) {
      stalled = true;
      break;
    }
    // Stops exactly at the requested time and leaves the deadline for a later Run: with a stop at
    // 5000 ms and the next deadline at 5040, the clock ends at 5000. A deadline at 5000 itself
    // still runs.
    if (stop.TimeMs > 0 && next > stop.TimeMs * kMs) {
      clock.AdvanceTo(stop.TimeMs * kMs);
      break;
    }
    loop.RunUntilTime(next);
    Observe();
    // One jump may pass several press times, so all that are due are given now.
    while (!ended && nextTimed < timedPresses.size() && timedPresses[nextTimed].TimeMs <= NowMs()) {
      Press(timedPresses[nextTimed++].Side);
    }
  }
  return Current();
}

// Throws if the folder is missing or the scores cannot be copied; a game that fails to start is
// reported through Stalled instead.
Simulator::Simulator(Options options, std::ostream& out)
    : impl_(std::make_unique<Impl>(std::move(options), out)) {
  impl_->Prepare();
  impl_->StartGame();
}

// Defined here because destroying impl_ needs the complete Impl.
Simulator::~Simulator() = default;

Result Simulator::Run(const Stop& stop) {
  return impl_->Run(stop);
}

// PlayerAfterTick reads this on each tick, so a change between two runs applies from the next
// tick.
void Simulator::SetPlayer(Player p) {
  impl_->opt.Hand = p;
}

// Bypasses Line, so it carries no time and is printed even with ResultOnly.
void Simulator::PrintResult(const Result& r) {
  impl_->out << "result level=" << r.Level << " score=" << r.Score << " bars=" << r.Bars
             << " ticks=" << r.Ticks << " end_action=" << r.EndAction << '\n';
}

TFormMain& Simulator::Form() {
  return *impl_->form;
}

int64_t Simulator::NowMs() const {
  return impl_->NowMs();
}

// The items of a comma-separated option value; "" gives one empty item.
static std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> items;
  size_t pos = 0;
  // The <= lets a trailing comma give one last empty item: "a," yields "a" and "". Setting pos to
  // size + 1 ends the loop.
  while (pos <= text.size()) {
    const size_t comma = text.find(',', pos);
    items.push_back(text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
    pos = comma == std::string::npos ? text.size() + 1 : comma + 1;
  }
  return items;
}

// Reads items such as "12:d@4", which gives Bar 12, Side D and Gauge 4, or "t1500:L", a press at
// 1500 ms. One bad item rejects the whole text.
std::optional<std::vector<ScriptedPress>> ParsePresses(const std::string& text) {
  std::vector<ScriptedPress> out;
  for (const std::string& item : SplitCommas(text)) {
    if (item.empty()) return std::nullopt;
    ScriptedPress p;
    const size_t colon = item.find(':');
    if (colon == std::string::npos || colon + 2 > item.size()) return std::nullopt;
    const std::string when = item.substr(0, colon);
    const bool timed = when[0] == 't';
    const std::string number = timed ? when.substr(1) : when;
    // Digits only, and at most 12 of them, so stoll can neither throw nor overflow.
    if (number.empty() || number.size() > 12 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    const int64_t value = std::stoll(number);
    if (timed) {
      p.TimeMs = value;
    } else {
      if (value < 1 || value > 100000000) return std::nullopt;
      p.Bar = int(value);
    }
    p.Side = char(std::toupper(static_cast<unsigned char>(item[colon + 1])));
    if (std::strchr("LRDW", p.Side) == nullptr) return std::nullopt;
    const std::string rest = item.substr(colon + 2);
    if (!rest.empty()) {
      // Only bar presses take a gauge, written as @ and one digit from 1 to 7; without it the
      // default of ScriptedPress stays.
      if (timed || rest.size() != 2 || rest[0] != '@' || rest[1] < '1' || rest[1] > '7') {
        return std::nullopt;
      }
      p.Gauge = rest[1] - '0';
    }
    out.push_back(p);
  }
  return out;
}

std::optional<Player> ParsePlayer(const std::string& text) {
  if (text == "perfect") return Player::Perfect;
  if (text == "early") return Player::Early;
  if (text == "late") return Player::Late;
  if (text == "none") return Player::None;
  return std::nullopt;
}

// Combines the named classes into one mask. An unknown or empty item rejects the whole text, so ""
// is refused too.
std::optional<unsigned> ParseLog(const std::string& text) {
  static const std::pair<const char*, unsigned> kNames[] = {
      {"tick", kLogTick},   {"press", kLogPress}, {"action", kLogAction}, {"step", kLogStep},
      {"level", kLogLevel}, {"tempo", kLogTempo}, {"all", kLogAll}};
  unsigned mask = 0;
  for (const std::string& item : SplitCommas(text)) {
    const auto it = std::find_if(std::begin(kNames), std::end(kNames),
                                 [&](const auto& n) { return item == n.first; });
    if (it == std::end(kNames)) return std::nullopt;
    mask |= it->second;
  }
  return mask;
}

}  // namespace sim
