#!/bin/sh
# The sample backup written by make-sample-backup and scanned by scan-dump with the calendar,
# reminders, notes, bookmarks and WhatsApp kinds selected, then with the WeChat kinds: every kind
# delivers its live and deleted records. Arguments: the make-sample-backup and scan-dump programs.
set -eu
make_sample=$1
scan_dump=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$make_sample" "$work/backup" >/dev/null
"$scan_dump" --select 8,9,10,11,15 "$work/backup" >"$work/records.jsonl" 2>"$work/log.txt"
failed=0
expect() {
    if ! grep -qF -- "$1" "$work/records.jsonl"; then
        echo "missing from the scan-dump output: $1"
        failed=1
    fi
}
expect '"counts":{"bookmark":6,"calendar":6,"note":6,"reminder":8,"whatsapp_message":11}'
expect '{"kind":"bookmark","deleted":true,"BookMarks":"Flight check-in","Address":"https://air.example.com/checkin"}'
expect '{"kind":"calendar","deleted":false,"Title":"Dentist","Content":"Check-up and cleaning","addres":"Bay Dental Clinic"'
expect '{"kind":"calendar","deleted":true,"Title":"Surprise party"'
expect '{"kind":"reminder","deleted":false,"Title":"Buy milk","Type":"Groceries","Content":"","Location":"Corner shop","bComplete":true'
expect '{"kind":"reminder","deleted":false,"Title":"Pick up parcel","Type":"","Content":"","Location":"Post office, 24th St"'
expect '{"kind":"reminder","deleted":true,"Title":"Cancel gym membership"'
expect '{"kind":"note","deleted":true,"Content":"Old password hints\u000afirst pet + year"'
expect '{"kind":"note","deleted":false,"Content":"Gift ideas for Mum: scarf, tea set"'
expect '"Chat":"Hiking club","ChatNumber":"120363025551234@g.us","nChatID":3,"eType":5,"bFromMe":false'
expect '"sNickname":"Tom","sMsg":"Forget it, the trail is closed"'
expect '"sFile":"Media/14155550101@s.whatsapp.net/4/2/4f1a9c2e-beach.jpg","sFileName":"Emma Parker"'
# The WeChat accounts: the older-store one's conversations with live and deleted messages of several kinds.
"$scan_dump" --select 12,13 "$work/backup" >>"$work/records.jsonl" 2>>"$work/log.txt"
expect '"counts":{"wechat_contact":16,"wechat_message":27}'  # both accounts
expect '"deleted":true,"Account":"Mia Chen","Partner":"Li Wei","PartnerKey":"wxid_liwei88","eType":1,"bFromMe":false,"lTime":1748451840,"csNicek":"Li Wei","Content":"I deleted this one by mistake'
expect '"Partner":"Li Wei","PartnerKey":"wxid_liwei88","eType":50,"bFromMe":false,"lTime":1748451960,"csNicek":"Li Wei","Content":"1^95"}'
expect '"Partner":"City News","PartnerKey":"gh_citynews","eType":49,"bFromMe":false,"lTime":1748452200,"csNicek":"City News","Content":"https://news.example/w^^Weekend weather^Sunny"}'
expect '"deleted":true,"Account":"Mia Chen","Partner":"Old Friend","PartnerKey":"wxid_oldfriend","eType":1,"bFromMe":false,"lTime":1748452400,"csNicek":"Old Friend","Content":"See you next year!"}'
# System texts keep what they say; a group's notices name no sender; a notice's markup reads as its text.
expect '"PartnerKey":"wxid_liwei88","eType":10000,"bFromMe":false,"lTime":1748451630,"csNicek":"Li Wei","Content":"You have added Li Wei as your WeChat contact. Start chatting!","Text":"You have added Li Wei as your WeChat contact. Start chatting!"}'
expect '"PartnerKey":"20881234@chatroom","eType":10000,"bFromMe":false,"lTime":1748451980,"csNicek":"","Content":"\"Zhao Yu\" invited you and \"Sun Li\" to the group chat","Text":"\"Zhao Yu\" invited you and \"Sun Li\" to the group chat"}'
expect '"PartnerKey":"20881234@chatroom","eType":10002,"bFromMe":false,"lTime":1748452080,"csNicek":"","Content":"<sysmsg type=\"revokemsg\">'
expect '"Text":"\"Zhao Yu\" recalled a message"}'
# Deleted system lines are carved (a group's without a sender), and a plain system text's link
# reads as its words.
expect '"deleted":true,"Account":"Mia Chen","Partner":"Qun1","PartnerKey":"20881234@chatroom","eType":10000,"bFromMe":false,"lTime":1748452130,"csNicek":"","Content":"\"Zhao Yu\" invited \"Chen Jie\" to the group chat"'
expect '"deleted":true,"Account":"Mia Chen","Partner":"Qun1","PartnerKey":"20881234@chatroom","eType":10002,"bFromMe":false,"lTime":1748452140,"csNicek":"","Content":"<sysmsg'
expect '"Text":"\"Sun Li\" recalled a message"}'
expect '"deleted":true,"Account":"Mia Chen","Partner":"Old Friend","PartnerKey":"wxid_oldfriend","eType":10000,'
expect '"Text":"Old Friend has enabled friend confirmation. You are not yet friends. Send Friend Request"}'
expect '"deleted":true,"Account":"Leo Wang","Partner":"Book Club","PartnerKey":"30551234@chatroom","eType":10000,"bFromMe":false,"lTime":1748566196,"csNicek":"","Content":"\"Tian He\" joined the group chat via the QR code shared by \"Sun Mei\""'
# A conversation whose partner is unknown: its picture lies in the folder named after its chat table.
owner_md5=$(printf '%s' wxid_miachen01 | md5sum | cut -c1-32)
table_md5=$(printf '%s' wxid_hikerpal77 | md5sum | cut -c1-32)
picture_sha1=$(printf '%s' "AppDomain-com.tencent.xin-Documents/$owner_md5/Img/$table_md5/1602.pic" | sha1sum | cut -c1-40)
expect "\"eType\":3,\"bFromMe\":false,\"lTime\":1748452510,"
expect "\"Content\":\"Img/$table_md5/1602\",\"File\":\""
expect "/$picture_sha1\"}"

# WeChat contacts and chats of the newer-store account: a friend, a group with its members, an
# official account, deleted contacts and messages carved from its chat record file.
expect '"Account":"Leo Wang","Category":"HaoYou","Group":"","WxDefaultId":"wxid_sunmei22","WxId":"sunmei","NickName":"Sun Mei"'
expect '"Account":"Leo Wang","Category":"GongZhongHao","Group":"","WxDefaultId":"gh_weatherdaily"'
expect '"Account":"Leo Wang","Category":"Qun","Group":"Book Club","WxDefaultId":"wxid_tianhe7"'
expect '{"kind":"wechat_contact","deleted":true,"Account":"Leo Wang","Category":"HaoYou","Group":"","WxDefaultId":"wxid_oldmate9","WxId":"oldmate","NickName":"Old Mate"'
expect '{"kind":"wechat_message","deleted":true,"Account":"Leo Wang","Partner":"Sun Mei","PartnerKey":"wxid_sunmei22","eType":1'
expect '"Content":"Did you like the ending?"'
expect '"Partner":"Book Club","PartnerKey":"30551234@chatroom","eType":1,"bFromMe":false'
if [ "$failed" -ne 0 ]; then
    cat "$work/records.jsonl"
    exit 1
fi
echo "scan-dump delivered every selected kind of the sample backup"
