// The room's user lists as the room window feeds them: 10,000 arrivals
// (one user per 31013), 1,000 stored states (31018, each re-sorting its
// user) and 1,000 departures (31014), each packet handed to the part after
// the user table took it, as the room window does; then the 150 ms repaint
// of a 600-pixel page of rows with animated icons (the timer's tick and a
// full draw of the list's window). The part's lists live in a scene of the
// three lists, tabs and find box, 220 x 600, on a window of their own.
//
// Anchor: a GtkTreeView on a GtkListStore sorted on a key column (the same
// sort key: the groups' sort indexes, then the id), rows found through a
// hash of the store's persistent iterators by id; a state change sets the
// row's key (the store moves it), a departure removes it. Its rows show the
// face, nickname, id and two icons. Both lists are drawn by gtk_widget_draw
// into an image surface.
//
// Prints "ratio userlist_part_<phase> <ours/anchor>" for the four phases
// (goal: at most 1.0 each) and the milliseconds per repaint beside the
// 150 ms tick. Needs a display; without one the program runs itself under
// xvfb-run.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "forms.h"
#include "gtkBenchStart.h"
#include "path.h"
#include "room_packet.h"
#include "text.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uMessageMng2.h"
#include "uPicMng.h"
#include "uRoom3VclUserList.h"
#include "uRoomFormSkinMng.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "v4RatioReporter.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"
#include "vg_vcltree.h"
#include "window_impl.h"

namespace {

namespace fs = std::filesystem;
using roompacket::Pk;

// kLeaves must not exceed kUsers, because the departures are cut from the front of a shuffled copy
// of the ids. With these counts 9,000 rows remain for the repaint phase. kRepaints is the number
// of repaints in one benchmark iteration, not in the whole run.
constexpr int kUsers = 10000, kStates = 1000, kLeaves = 1000, kRepaints = 100;
constexpr int kWidth = 220, kHeight = 600;
constexpr int kTop = 48;  // the tabs and the find box above the list
constexpr Cardinal kFirstId = 100000;

// The scene of the lists (the objects the part binds), in the scene text
// the skin files use.
const char* kScene = R"(object BenchUserList: TvgBackground
  Width = 220
  Height = 648
  object bg: TvgRectangle
    Position.Point = '(0,0)'
    Width = 220
    Height = 648
  end
  object Tab_User: TvgButton
    Position.Point = '(2,2)'
    Width = 70
    Height = 22
    Text = '全部/0'
    StaysPressed = True
  end
  object Tab_Mng: TvgButton
    Position.Point = '(74,2)'
    Width = 70
    Height = 22
    Text = '管理/0'
    StaysPressed = True
  end
  object Tab_Mic: TvgButton
    Position.Point = '(146,2)'
    Width = 70
    Height = 22
    Text = '麦序/0'
    StaysPressed = True
  end
  object E_Find: TvgTextBox
    Position.Point = '(2,26)'
    Width = 216
    Height = 20
  end
  object List_User: TvgVirtualListbox
    Position.Point = '(0,48)'
    Width = 220
    Height = 600
  end
  object List_Mng: TvgVirtualListbox
    Position.Point = '(0,48)'
    Width = 220
    Height = 600
    Visible = False
  end
  object List_Mic: TvgVirtualListbox
    Position.Point = '(0,0)'
    Width = 1
    Height = 1
    Visible = False
  end
end
)";

// The groups: id, sort index.
const std::pair<Byte, Byte> kGroups[] = {{0, 98}, {1, 50}, {2, 40}, {3, 6}, {4, 4}, {5, 3},
                                         {6, 2}, {10, 1}, {21, 30}, {22, 31}, {23, 32}, {24, 33},
                                         {30, 25}, {50, 22}, {51, 20}, {60, 10}};

// The order of the draws is part of the data: moving, adding or dropping a pick shifts the random
// numbers of the fields and users after it, and so the work both lists do.
TRoomUserInfo RandomUser(std::mt19937& rnd, Cardinal id) {
  // A value listed several times is drawn that much more often: {1, 2, 2, 2, 3} gives 2 in three
  // draws of five. The list must not be empty, or size() - 1 wraps round.
  auto pick = [&](std::initializer_list<Byte> from) {
    return *(from.begin() + std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rnd));
  };
  TRoomUserInfo u;
  u.UserID = id;
  u.NickName.Set("用户" + std::to_string(id));
  u.HeaderIndex = 1001;
  u.UserType = pick({1, 2, 2, 2, 3});
  u.VipType = pick({0, 0, 0, 50, 51, 60});
  u.RoomRole = pick({0, 0, 0, 0, 3, 4, 5, 10});
  u.TitleType = pick({0, 0, 0, 21, 24});
  u.IconGroups = {pick({0, 0, 30, 51}), 0, 0, 0};
  u.MicState = pick({0, 0, 0, 2});
  return u;
}

// The ids in arrival order, the states set and the departures, the same for
// both lists.
struct Script {
  std::vector<TRoomUserInfo> arrivals, states;
  std::vector<Cardinal> leaves;
  // The fixed seed makes the script repeat from run to run with the same standard library.
  // Arrivals, states and departures share one generator, so a change to an earlier step changes
  // the later ones too.
  Script() {
    std::mt19937 rnd(54);
    std::vector<Cardinal> ids(kUsers);
    for (int i = 0; i < kUsers; ++i) ids[static_cast<std::size_t>(i)] = kFirstId + static_cast<Cardinal>(i);
    std::shuffle(ids.begin(), ids.end(), rnd);
    for (Cardinal id : ids) arrivals.push_back(RandomUser(rnd, id));
    // Users are drawn with replacement, so one may get several states. Each state starts from the
    // record as it arrived, not from an earlier state, and takes a new role and title; the other
    // fields drawn for the change are dropped.
    for (int i = 0; i < kStates; ++i) {
      TRoomUserInfo u = arrivals[rnd() % arrivals.size()];
      const TRoomUserInfo change = RandomUser(rnd, u.UserID);
      u.RoomRole = change.RoomRole;
      u.TitleType = change.TitleType;
      states.push_back(u);
    }
    // A second shuffle keeps the departures from following the arrival order. The ids are
    // distinct, so the first kLeaves of them name different users, and each of those has arrived.
    std::vector<Cardinal> order = ids;
    std::shuffle(order.begin(), order.end(), rnd);
    leaves.assign(order.begin(), order.begin() + kLeaves);
  }
};
// Built on the first call and kept until exit, so both lists replay the same vectors.
const Script& TheScript() {
  static Script s;
  return s;
}

// One record follows the 12-byte head and the count at byte 12; it starts at byte 14, as in a full
// user list, so the packet is exactly 14 bytes longer than a record.
std::vector<Byte> Arrival(const TRoomUserInfo& u) {
  std::vector<Byte> p = Pk(31013, 14 + TRoomUserInfo::Size);
  p[12] = 1;
  u.Write(std::span<Byte>(p).subspan(14, TRoomUserInfo::Size));
  return p;
}
// The id stands at byte 12 and the state slice of the record from byte 16. That leaves 76 of the
// 92 bytes, and StateSize must fit in them because the copy does not check. The slice is cut at
// the same offset that SetStates uses for the user table.
std::vector<Byte> State(const TRoomUserInfo& u) {
  std::vector<Byte> p = Pk(31018, 92).U32(12, u.UserID);
  const auto rec = u.Bytes();
  std::copy(rec.begin() + TRoomUserInfo::StateOffset, rec.begin() + TRoomUserInfo::StateOffset + TRoomUserInfo::StateSize,
            p.begin() + 16);
  return p;
}

// The sort key of the anchor's key column, from the same groups.
guint64 KeyOf(const TUserGroupMng& g, const TRoomUserInfo& u) {
  // The most significant byte decides first: the smallest group index, then those of user type,
  // VIP type and role, with the id in the low 32 bits to break ties. User type 2, VIP type 0 and
  // role 3 have the sort indexes 40, 98 and 6 in kGroups, which go to bits 48, 40 and 32. Each
  // index has to fit its byte, and the widening must come before the shift, as a narrower type
  // cannot be shifted by 56. The title counts through the smallest index alone.
  return (guint64(g.GetMinSortIndex(u.UserType, u.VipType, u.TitleType, u.RoomRole)) << 56) |
         (guint64(g.GetSortIndex(u.UserType)) << 48) | (guint64(g.GetSortIndex(u.VipType)) << 40) |
         (guint64(g.GetSortIndex(u.RoomRole)) << 32) | u.UserID;
}

// ---- ours -----------------------------------------------------------------------------------

struct Ours {
  fs::path dir;
  std::unique_ptr<TCommon> session;
  TUserGroupMng groups;
  TGiftInfoMng gifts;
  // Members are built in the order of declaration, so groups and gifts must stay above users, and
  // users above the two command tables that take it. Destruction runs the other way round.
  TUserMng users{groups, gifts};
  TSealInfoMng seals;
  TMngCmdMng mngCmds{users};
  TRoomCmdMng roomCmds{users};
  TCarMng cars;
  TVipMng vips;
  TConfigMng config;
  std::unique_ptr<TMessageMng2> messages;
  std::unique_ptr<TRoomTables> tables;
  std::unique_ptr<TPicMng> pics;
  plat::Form form;
  std::unique_ptr<TRoomFormSkinMng> skin;
  std::unique_ptr<TRoom3VclUserList> part;
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kTop + kHeight);

  // The order matters: the folder and the application path come first, then the group table, the
  // tables built on it, the skin with its bound objects, and last the part, which is given the
  // form, the skin and the tables.
  Ours() {
    char tmpl[] = "/tmp/dunso-bench-userlist-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("no scratch folder");
    dir = tmpl;
    // Works on a copy, so that the scene can be added to the skin folder without touching the
    // build tree. The target already exists, so the contents of app land directly in it.
    fs::copy(fs::path(DUNSO_BUILD_DIR) / "app", dir, fs::copy_options::recursive);
    // The stream is a temporary: it is closed at the end of this statement, so the scene is
    // complete on disk before LoadSkin reads it.
    std::ofstream(dir / "skin" / "ui" / "BenchUserList.ui") << kScene;
    const std::string app = dir.string() + "/";
    ::setenv("DUNSO_APPDIR", app.c_str(), 1);
    plat::ClearPathCache();
    plat::SetupFonts();
    vgRegisterSceneClasses();
    vgRegisterV4Classes();
    session = std::make_unique<TCommon>(app);
    Common = session.get();
    session->UserID = 1;
    const std::span<Byte> img(session->DbConfig);
    // The image holds a 32-bit count followed by the records without gaps: record i starts at
    // Offset + 4 + i * Size. The groups table is loaded from this image further down, so the
    // records must be written before that.
    dbconfig::PutU32(img, dbconfig::kUserGroups.Offset, static_cast<Cardinal>(std::size(kGroups)));
    for (std::size_t i = 0; i < std::size(kGroups); ++i) {
      TUserGroupInfo g;
      g.Id = kGroups[i].first;
      g.Name.Set("组" + std::to_string(g.Id));
      g.SortIndex = kGroups[i].second;
      g.Write(img.subspan(dbconfig::kUserGroups.Offset + 4 + i * TUserGroupInfo::Size, TUserGroupInfo::Size));
    }
    groups.LoadFromImage(session->DbConfig);
    messages = std::make_unique<TMessageMng2>(app, groups, gifts, cars, vips);
    tables = std::make_unique<TRoomTables>(
        TRoomTables{*session, users, groups, gifts, seals, mngCmds, roomCmds, cars, vips, config, *messages});
    pics = std::make_unique<TPicMng>(app);
    PicMng = pics.get();
    form.SetBounds(10, 10, kWidth, kTop + kHeight);
    skin = std::make_unique<TRoomFormSkinMng>(nullptr);
    skin->LoadSkin(form, "skin\\ui\\BenchUserList.ui");
    // Opaque, as the room draws.
    skin->SetTransparency(false);
    form.SetLayered(false);
    // The skin's fields are set here by name from the scene. This has to happen before the part is
    // built, since the part gets its lists, tabs and find box through the skin.
    skin->List_User = skin->FindObj("List_User", true);
    skin->List_Mng = skin->FindObj("List_Mng", true);
    skin->List_Mic = skin->FindObj("List_Mic", true);
    skin->Tab_User = skin->FindObj("Tab_User", true);
    skin->Tab_Mng = skin->FindObj("Tab_Mng", true);
    skin->Tab_Mic = skin->FindObj("Tab_Mic", true);
    skin->E_Find = skin->FindObj("E_Find", true);
    form.Show(plat::Activation::NoActivate);
    part = std::make_unique<TRoom3VclUserList>(form, nullptr, skin.get(), *tables);
  }
  // The part goes first because it was built on the skin, the form and the tables. The two globals
  // are cleared while their objects still exist; the members themselves are destroyed after this
  // body. Removing the folder reports through an error code, so a failure does not throw out of
  // the destructor.
  ~Ours() {
    part.reset();
    skin.reset();
    PicMng = nullptr;
    Common = nullptr;
    cairo_surface_destroy(target);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Clears the part before the user table, the same order as in Leave.
  void Reset() {
    part->ClearLists();
    users.Clear();
  }
  // The command comes from the packet's own first four bytes, so command and contents cannot
  // disagree. The packet must hold at least those four bytes.
  void Dispatch(const std::vector<Byte>& p) { part->DoPack(dbconfig::GetU32(p, 0), p.data(), static_cast<Integer>(p.size())); }
  // Building the packet is inside the timed part, so our figure includes it along with the table
  // and the list.
  void Arrive() {
    for (const TRoomUserInfo& u : TheScript().arrivals) {
      users.Add(u);
      Dispatch(Arrival(u));
    }
  }
  // The table and the packet get the same slice of the same record, so the part finds in the table
  // the state that the packet announces.
  void SetStates() {
    for (const TRoomUserInfo& u : TheScript().states) {
      const auto rec = u.Bytes();
      users.SetUserState(u.UserID, std::span<const Byte>(rec).subspan(TRoomUserInfo::StateOffset).first<TRoomUserInfo::StateSize>());
      Dispatch(State(u));
    }
  }
  // Here the order is reversed: the part handles the departure while the user is still in the
  // table, and the table drops the user afterwards.
  void Leave() {
    for (Cardinal id : TheScript().leaves) {
      Dispatch(Pk(31014, 16).U32(12, id));
      users.Del(id);
    }
  }
  // One tick of the part's timer (frame and repaint of the shown list),
  // then the window drawn.
  void Repaint() {
    // Calls the timer's handler directly instead of waiting for the tick, so the repaints run back
    // to back. The part must already have set its handler.
    TsTimer& t = part->Timer();
    t.GetOnTimer()(&t);
    cairo_t* cr = cairo_create(target);
    gtk_widget_draw(static_cast<GtkWidget*>(static_cast<plat::WindowBase&>(form.GetWindow()).NativeWidget()), cr);
    cairo_destroy(cr);
  }
};
// Built on first use, which is when a benchmark passes it as an argument, before the timed loop
// starts. The setup therefore stays out of the figures.
Ours& TheOurs() {
  static Ours o;
  return o;
}

// ---- the anchor -----------------------------------------------------------------------------

enum { kColKey, kColFace, kColNick, kColId, kColIcon1, kColIcon2, kColumns };

// Offers the same Reset, Arrive, SetStates, Leave and Repaint as Ours, which is what lets the
// phase templates below run on either type.
struct Anchor {
  GtkWidget* window = gtk_offscreen_window_new();
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  GtkListStore* store = gtk_list_store_new(kColumns, G_TYPE_UINT64, GDK_TYPE_PIXBUF, G_TYPE_STRING, G_TYPE_STRING,
                                           GDK_TYPE_PIXBUF, GDK_TYPE_PIXBUF);
  GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  // The store's iterators stay valid while rows are inserted or moved by the sort, so they can be
  // kept here by id. Removing a row or clearing the store ends that, and the entry must go too.
  std::unordered_map<Cardinal, GtkTreeIter> rows;
  GdkPixbuf* face = gdk_pixbuf_new_from_file((fs::path(DUNSO_BUILD_DIR) / "app" / "face" / "1001_2.png").c_str(), nullptr);
  GdkPixbuf* icon1 = gdk_pixbuf_new_from_file((fs::path(DUNSO_BUILD_DIR) / "app" / "icon" / "u_2.gif").c_str(), nullptr);
  GdkPixbuf* icon2 = gdk_pixbuf_new_from_file((fs::path(DUNSO_BUILD_DIR) / "app" / "icon" / "u_60.gif").c_str(), nullptr);
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  // Shares our group table, so both sides sort by the same indexes. It also forces Ours to be
  // built first, even when a filter selects the anchor's benchmarks alone, and therefore to be
  // destroyed after the anchor.
  const TUserGroupMng& groups = TheOurs().groups;

  Anchor() {
    // Scaled once here, so drawing a row does not scale the picture again. If the file could not
    // be loaded, face stays null and the cells are blank.
    if (face) {
      GdkPixbuf* small = gdk_pixbuf_scale_simple(face, 30, 30, GDK_INTERP_BILINEAR);
      g_object_unref(face);
      face = small;
    }
    // Set before the first insert, so the store puts each row in its place on arrival and moves it
    // when its key changes.
    gtk_tree_sortable_set_sort_column_id(GTK_TREE_SORTABLE(store), kColKey, GTK_SORT_ASCENDING);
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
    // Row heights are measured from the cells; fixed height mode would require columns of fixed
    // sizing.
    gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(view), FALSE);
    GtkTreeViewColumn* col = gtk_tree_view_column_new();
    auto pix = [&](int column) {
      GtkCellRenderer* r = gtk_cell_renderer_pixbuf_new();
      gtk_tree_view_column_pack_start(col, r, FALSE);
      gtk_tree_view_column_add_attribute(col, r, "pixbuf", column);
    };
    pix(kColFace);
    for (int c : {kColNick, kColId}) {
      GtkCellRenderer* text = gtk_cell_renderer_text_new();
      gtk_tree_view_column_pack_start(col, text, TRUE);
      gtk_tree_view_column_add_attribute(col, text, "text", c);
    }
    pix(kColIcon1);
    pix(kColIcon2);
    gtk_tree_view_append_column(GTK_TREE_VIEW(view), col);
    gtk_container_add(GTK_CONTAINER(scroller), view);
    gtk_container_add(GTK_CONTAINER(window), scroller);
    gtk_widget_set_size_request(scroller, kWidth, kHeight);
    gtk_widget_show_all(window);
  }
  void Reset() {
    // Clearing the store invalidates the kept iterators, so the map is emptied with it.
    gtk_list_store_clear(store);
    rows.clear();
  }
  void Arrive() {
    for (const TRoomUserInfo& u : TheScript().arrivals) {
      GtkTreeIter it;
      // Passing the values with the insert lets the row be sorted once by its real key, instead of
      // going in empty and moving later. The position -1 does not matter in a sorted store. The
      // final -1 ends the argument list. VIP types 51 and 60 get the second icon, 0 and 50 get
      // none.
      gtk_list_store_insert_with_values(store, &it, -1, kColKey, KeyOf(groups, u), kColFace, face, kColNick,
                                        std::string(u.NickName.view()).c_str(), kColId,
                                        std::to_string(u.UserID).c_str(), kColIcon1, icon1, kColIcon2,
                                        u.VipType > 50 ? icon2 : nullptr, -1);
      rows[u.UserID] = it;
    }
  }
  void SetStates() {
    for (const TRoomUserInfo& u : TheScript().states) {
      auto it = rows.find(u.UserID);
      // A state changes the role and the title, and neither has a cell of its own, so the key is
      // the one column to set.
      if (it != rows.end()) gtk_list_store_set(store, &it->second, kColKey, KeyOf(groups, u), -1);
    }
  }
  void Leave() {
    for (Cardinal id : TheScript().leaves) {
      auto it = rows.find(id);
      if (it == rows.end()) continue;
      // The removal moves the stored iterator on to the next row, so it no longer stands for this
      // user; the map entry is erased by its own position.
      gtk_list_store_remove(store, &it->second);
      rows.erase(it);
    }
  }
  // The resize check carries out pending layout before the draw. The scroller is drawn without
  // tabs or a find box, so this surface is 600 pixels high where ours is 648.
  void Repaint() {
    gtk_widget_queue_draw(view);
    gtk_container_check_resize(GTK_CONTAINER(window));
    cairo_t* cr = cairo_create(target);
    gtk_widget_draw(scroller, cr);
    cairo_destroy(cr);
  }
};
Anchor& TheAnchor() {
  static Anchor a;
  return a;
}

// Lets the toolkit finish what it does from idle, outside the timed part.
void Settle() {
  // Does not block: the loop ends as soon as nothing is ready. The bound stops it if sources keep
  // becoming ready, as animations can.
  for (int i = 0; i < 100000 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

// Filled by the repaint benchmarks and printed by main after the run; they stay zero if a filter
// leaves those benchmarks out.
double g_oursRepaintMs = 0, g_anchorRepaintMs = 0, g_oursRowsPerRepaint = 0;

template <class L>
void Arrivals(benchmark::State& state, L& list) {
  for (auto _ : state) {
    state.PauseTiming();
    list.Reset();
    Settle();
    state.ResumeTiming();
    list.Arrive();
  }
  // Work that the last iteration left for idle is finished here, so that it does not run into the
  // next benchmark.
  Settle();
}
template <class L>
void States(benchmark::State& state, L& list) {
  // The list is rebuilt for each iteration, since repeating the states on a list that already has
  // them would move few rows.
  for (auto _ : state) {
    state.PauseTiming();
    list.Reset();
    list.Arrive();
    Settle();
    state.ResumeTiming();
    list.SetStates();
  }
  Settle();
}
template <class L>
void Leaves(benchmark::State& state, L& list) {
  // Departures use up the list, so arrivals and states are replayed untimed, and the removals meet
  // rows in the order the states left them.
  for (auto _ : state) {
    state.PauseTiming();
    list.Reset();
    list.Arrive();
    list.SetStates();
    Settle();
    state.ResumeTiming();
    list.Leave();
  }
  Settle();
}
template <class L>
void Repaints(benchmark::State& state, L& list, double& perRepaintMs) {
  // Repainting does not change the rows, so the list is built once, outside the loop. The first
  // repaint is untimed and takes the cost of first use.
  list.Reset();
  list.Arrive();
  list.SetStates();
  list.Leave();
  Settle();
  list.Repaint();
  double ns = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    // Timed by hand as well, because main prints the time of one repaint. Two iterations make 200
    // repaints: 600 ms in total would give 3.0 ms.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRepaints; ++i) list.Repaint();
    ns += double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    n += kRepaints;
  }
  perRepaintMs = ns / double(n) / 1e6;
}

void BM_Ours_Arrivals(benchmark::State& s) { Arrivals(s, TheOurs()); }
void BM_Gtk_Arrivals(benchmark::State& s) { Arrivals(s, TheAnchor()); }
void BM_Ours_States(benchmark::State& s) { States(s, TheOurs()); }
void BM_Gtk_States(benchmark::State& s) { States(s, TheAnchor()); }
void BM_Ours_Leaves(benchmark::State& s) { Leaves(s, TheOurs()); }
void BM_Gtk_Leaves(benchmark::State& s) { Leaves(s, TheAnchor()); }
void BM_Ours_Repaint(benchmark::State& s) {
  plat::VirtualTree& tree = TheOurs().part->UserTree()->Tree();
  // The counter runs on across benchmarks, so its value before this one is subtracted. The divisor
  // adds one for the untimed first repaint: 2 * 100 + 1 = 201.
  const std::uint64_t cells = tree.CellsDrawn();
  Repaints(s, TheOurs(), g_oursRepaintMs);
  // Rows drawn by each repaint (a 600-pixel page of 44 and 48 pixel rows).
  g_oursRowsPerRepaint = double(tree.CellsDrawn() - cells) / double(s.iterations() * kRepaints + 1);
}
void BM_Gtk_Repaint(benchmark::State& s) { Repaints(s, TheAnchor(), g_anchorRepaintMs); }

// The iteration count and the use of real time become part of the benchmark's name, and main looks
// the results up by that name, so a change here must be made there too.
BENCHMARK(BM_Ours_Arrivals)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Gtk_Arrivals)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Ours_States)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Gtk_States)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Ours_Leaves)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Gtk_Leaves)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Ours_Repaint)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Gtk_Repaint)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Must come before anything that creates a widget; both lists are built inside the benchmarks
  // and so after it.
  if (!GtkBenchStart(argc, argv, "BENCH_USERLIST_PART_XVFB")) return 0;
  // Builds the full registered name, for example BM_Ours_Arrivals/iterations:2/real_time.
  auto name = [](const char* who, const char* phase) {
    return std::string("BM_") + who + "_" + phase + "/iterations:2/real_time";
  };
  const int rc = RunWithRatios(
      argc, argv,
      {{"userlist_part_arrivals_10000_vs_gtk_liststore", {name("Ours", "Arrivals"), name("Gtk", "Arrivals")}},
       {"userlist_part_states_1000_vs_gtk_liststore", {name("Ours", "States"), name("Gtk", "States")}},
       {"userlist_part_leaves_1000_vs_gtk_liststore", {name("Ours", "Leaves"), name("Gtk", "Leaves")}},
       {"userlist_part_repaint_vs_gtk_liststore", {name("Ours", "Repaint"), name("Gtk", "Repaint")}}});
  // Printed after the run, because the benchmarks fill these figures.
  std::printf("repaint ms ours %.3f gtk_liststore %.3f tick %u (ours %.1f rows a repaint)\n", g_oursRepaintMs,
              g_anchorRepaintMs, static_cast<unsigned>(TRoom3VclUserList::kTickMs), g_oursRowsPerRepaint);
  return rc;
}
