"""The hall's two web pages as the local platform serves them: the room list
(hall.html) and the group page (group.html), written from the platform's
room table (each room's id, name and number of users, as its room server
has them) beside the other pages of tests/peers/pages/, with a picture of
each room and of each game drawn as SVG.

The pages keep the places the window tests click and probe: link blocks
40 pixels high and 8 apart from the top left corner, the room list on its
golden background (#f0c040) and the group page on its green (#2e8b57),
with nothing drawn in their lower right parts.

  write_pages(source_folder, folder, rooms) -> folder
  rooms: [{"id": 501, "name": "测试房间", "users": 30}, ...]
"""
import html
import os
import shutil

# Colours of the rooms' pictures, one pair a room in turn.
ROOM_COLOURS = [("#e8553e", "#f7a35c"), ("#3b7dd8", "#7fb3f0"), ("#2f9e6a", "#7fd1a5"), ("#8e5bd1", "#c4a3f0")]

# The group page's links: the two games the launcher starts, the fish game
# (its link filled in with the user id and digest), a plain page, and the
# two demo games whose archives the launcher downloads and installs (4001
# checked by its digest, 4003 asked about).
GAMES = [
    ("game", "games.html?id=4015&type=4015&Params=1", "牛牛游戏", "bull"),
    ("lamp", "games.html?id=4008&type=4008&Params=1", "星轨车会", "lamp"),
    ("fish", "FishGame.html?uid=%d&pas=%s", "捕鱼游戏", "fish"),
    ("plain", "hall2.html", "更多房间", "more"),
    ("mib", "games.html?id=4001&type=4001&Params=1", "演示游戏 mib", "demo1"),
    ("plim", "games.html?id=4003&type=4003&Params=1", "演示游戏 plim", "demo2"),
]

ROOM_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">
<stop offset="0" stop-color="{light}"/><stop offset="1" stop-color="{dark}"/></linearGradient></defs>
<rect x="1" y="1" width="30" height="30" rx="6" fill="url(#g)"/>
<rect x="7" y="10" width="13" height="12" rx="2" fill="#ffffff"/>
<path d="M20 14 L26 10 V22 L20 18 Z" fill="#ffffff"/>
<circle cx="13.5" cy="16" r="3" fill="{dark}"/>
</svg>
"""

GAME_SVGS = {
    # a playing card with a bull's horns
    "bull": """<rect x="7" y="4" width="18" height="24" rx="3" fill="#fff" stroke="#b5562b" stroke-width="1.5"/>
<path d="M10 12 Q11 7 14 10 M22 12 Q21 7 18 10" stroke="#b5562b" stroke-width="2" fill="none"/>
<circle cx="16" cy="17" r="5" fill="#b5562b"/>""",
    # a wheel of lamps
    "lamp": """<circle cx="16" cy="16" r="11" fill="#2a3f6b"/>
<g fill="#ffd34d"><circle cx="16" cy="7" r="2"/><circle cx="25" cy="16" r="2"/><circle cx="16" cy="25" r="2"/>
<circle cx="7" cy="16" r="2"/><circle cx="22.4" cy="9.6" r="1.6"/><circle cx="22.4" cy="22.4" r="1.6"/>
<circle cx="9.6" cy="22.4" r="1.6"/><circle cx="9.6" cy="9.6" r="1.6"/></g>
<circle cx="16" cy="16" r="3" fill="#ff6b4a"/>""",
    # a fish
    "fish": """<path d="M5 16 Q14 6 23 16 Q14 26 5 16 Z" fill="#3aa0d8"/>
<path d="M23 16 L29 10 V22 Z" fill="#3aa0d8"/><circle cx="10" cy="14.5" r="1.6" fill="#fff"/>""",
    # the demo games: a window with a play sign, in two colours
    "demo1": """<rect x="4" y="6" width="24" height="20" rx="3" fill="#1f4e79"/>
<rect x="4" y="6" width="24" height="5" rx="2" fill="#f2b134"/><path d="M13 14 L21 18.5 L13 23 Z" fill="#fff"/>""",
    "demo2": """<rect x="4" y="6" width="24" height="20" rx="3" fill="#7a2e8e"/>
<rect x="4" y="6" width="24" height="5" rx="2" fill="#f2b134"/><path d="M13 14 L21 18.5 L13 23 Z" fill="#fff"/>""",
    # more rooms: a grid of four
    "more": """<g fill="#2e8b57"><rect x="6" y="6" width="9" height="9" rx="2"/><rect x="17" y="6" width="9" height="9" rx="2"/>
<rect x="6" y="17" width="9" height="9" rx="2"/><rect x="17" y="17" width="9" height="9" rx="2"/></g>""",
}

HALL_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>房间列表</title>
<style>
  body {{ margin: 0; background: #f0c040; font: 14px sans-serif; color: #1d3d5c; }}
  a {{ display: block; margin: 8px; width: 300px; height: 40px; line-height: 40px; background: #ffffff;
      color: #1d3d5c; text-decoration: none; border-radius: 3px; white-space: nowrap; overflow: hidden; }}
  a img {{ width: 32px; height: 32px; margin: 4px 8px 0 4px; float: left; }}
  a .users {{ float: right; margin-right: 10px; color: #a05a00; font-size: 12px; }}
  a.more {{ text-align: center; }}
  #notice {{ position: absolute; left: 324px; top: 8px; width: 300px; height: 136px; padding: 8px 12px;
            box-sizing: border-box; background: #fff7dc; border: 1px solid #e0b030; border-radius: 3px;
            line-height: 22px; }}
  #notice h1 {{ font-size: 15px; margin: 0 0 4px; color: #b5562b; }}
</style></head>
<body>
<!-- The room list: room links carry the room id after "[[[GO0_" (visible)
     or "[[[GO0H_" (hidden); other links are ordinary pages. -->
{rooms}
<a class="more" id="more" href="hall2.html">更多房间</a>
<div id="notice"><h1>大厅公告</h1>{count} 个房间，{users} 人在线。<br>点击房间进入，进入后可以聊天、送礼、上麦。</div>
</body></html>
"""

ROOM_LINK = ('<a id="room{id}" href="room.html?[[[GO0_{id}_{name}"><img src="room{id}.svg" alt="">'
             '{name_html} ({id})<span class="users">{users} 人在线</span></a>')

GROUP_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>分组</title>
<style>
  body {{ margin: 0; background: #2e8b57; font: 14px sans-serif; }}
  a {{ display: block; margin: 8px; height: 40px; line-height: 40px; background: #ffffff; color: #1d3d5c;
      text-decoration: none; border-radius: 3px; white-space: nowrap; overflow: hidden; }}
  a img {{ width: 32px; height: 32px; margin: 4px 10px 0 6px; float: left; }}
</style></head>
<body>
<!-- The group page of the hall: two game links (they start the launcher:
     the bull game and the lamp wheel), the fish game (its link is filled
     with the user id and digest), a plain link that the room list
     follows, and the two demo games that the launcher installs. -->
{links}
</body></html>
"""


def svg(body):
    return '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">\n%s\n</svg>\n' % body


def write_pages(source, folder, rooms):
    """Copies the pages of source into folder (made anew) and writes the
    room list, the group page and their pictures there; returns folder."""
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    shutil.copytree(source, folder)
    links = []
    for i, room in enumerate(rooms):
        dark, light = ROOM_COLOURS[i % len(ROOM_COLOURS)]
        with open(os.path.join(folder, "room%d.svg" % room["id"]), "w", encoding="utf-8") as f:
            f.write(ROOM_SVG.format(dark=dark, light=light))
        links.append(ROOM_LINK.format(id=room["id"], name=room["name"], name_html=html.escape(room["name"]),
                                      users=room["users"]))
    with open(os.path.join(folder, "hall.html"), "w", encoding="utf-8") as f:
        f.write(HALL_PAGE.format(rooms="\n".join(links), count=len(rooms), users=sum(r["users"] for r in rooms)))
    group = []
    for ident, href, name, picture in GAMES:
        with open(os.path.join(folder, "%s.svg" % picture), "w", encoding="utf-8") as f:
            f.write(svg(GAME_SVGS[picture]))
        group.append('<a id="%s" href="%s"><img src="%s.svg" alt="">%s</a>' % (ident, href, picture, name))
    with open(os.path.join(folder, "group.html"), "w", encoding="utf-8") as f:
        f.write(GROUP_PAGE.format(links="\n".join(group)))
    return folder
