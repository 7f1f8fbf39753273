// A small categorised emoji catalogue for the composer's picker (no outside data, no images: the
// system font draws them).

export interface EmojiCategory {
  id: string;
  name: string;
  icon: string;
  emoji: string[];
}

const split = (text: string) => Array.from(text.matchAll(/\S+/g), (match) => match[0]);

export const EMOJI_CATEGORIES: EmojiCategory[] = [
  {
    id: 'smileys',
    name: 'Smileys',
    icon: '😀',
    emoji: split('😀 😃 😄 😁 😆 😅 😂 🤣 😊 😇 🙂 🙃 😉 😌 😍 🥰 😘 😗 😙 😚 😋 😛 😝 😜 🤪 🤨 🧐 🤓 😎 🥳 😏 😒 😞 😔 😟 😕 🙁 😣 😖 😫 😩 🥺 😢 😭 😤 😠 😡 🤯 😳 🥵 🥶 😱 😨 😰 😥 😓 🤗 🤔 🤭 🤫 🤥 😶 😐 😑 😬 🙄 😯 😦 😧 😮 😲 🥱 😴 🤤 😪 😵 🤐 🥴 🤢 🤮 🤧 😷 🤒 🤕'),
  },
  {
    id: 'people',
    name: 'People',
    icon: '👋',
    emoji: split('👋 🤚 🖐 ✋ 🖖 👌 🤌 🤏 ✌️ 🤞 🤟 🤘 🤙 👈 👉 👆 👇 ☝️ 👍 👎 ✊ 👊 🤛 🤜 👏 🙌 👐 🤲 🤝 🙏 ✍️ 💪 🦾 👀 👁 👅 👄 🧠 👶 🧒 👦 👧 🧑 👱 👨 👩 🧓 👴 👵 🙋 🙆 🙅 🤷 🤦 💁 🙇'),
  },
  {
    id: 'nature',
    name: 'Animals & nature',
    icon: '🐶',
    emoji: split('🐶 🐱 🐭 🐹 🐰 🦊 🐻 🐼 🐨 🐯 🦁 🐮 🐷 🐸 🐵 🐔 🐧 🐦 🐤 🦆 🦅 🦉 🦇 🐺 🐴 🦄 🐝 🐛 🦋 🐌 🐞 🐢 🐍 🐙 🐠 🐬 🐳 🦈 🌵 🌲 🌳 🌴 🌱 🌿 🍀 🍁 🍂 🌷 🌹 🌻 🌼 🌸 🌞 🌝 🌙 ⭐ 🌈 ☀️ ⛅ ☔ ❄️ 🔥 💧 🌊'),
  },
  {
    id: 'food',
    name: 'Food & drink',
    icon: '🍔',
    emoji: split('🍏 🍎 🍐 🍊 🍋 🍌 🍉 🍇 🍓 🫐 🍒 🍑 🥭 🍍 🥥 🥝 🍅 🥑 🥦 🥕 🌽 🌶 🥐 🍞 🧀 🥚 🍳 🥞 🥓 🍗 🍔 🍟 🍕 🌭 🥪 🌮 🌯 🥗 🍝 🍜 🍣 🍱 🍤 🍦 🍩 🍪 🎂 🍰 🍫 🍬 🍿 ☕ 🍵 🧃 🥤 🍺 🍻 🥂 🍷 🍸'),
  },
  {
    id: 'activity',
    name: 'Activities',
    icon: '⚽',
    emoji: split('⚽ 🏀 🏈 ⚾ 🎾 🏐 🏉 🎱 🏓 🏸 🥊 🥋 ⛳ 🎣 🎿 🏂 🏋️ 🤸 🚴 🏊 🧗 🏆 🥇 🥈 🥉 🏅 🎖 🎫 🎟 🎭 🎨 🎬 🎤 🎧 🎼 🎹 🥁 🎷 🎺 🎸 🎻 🎲 🧩 🎯 🎳 🎮 🎰'),
  },
  {
    id: 'travel',
    name: 'Travel & places',
    icon: '✈️',
    emoji: split('🚗 🚕 🚙 🚌 🏎 🚓 🚑 🚒 🚐 🚚 🚜 🛵 🚲 🛴 🚂 🚆 🚇 ✈️ 🛫 🛬 🚀 🛸 🚁 ⛵ 🚤 🛳 ⚓ 🗺 🗽 🗼 🏰 🏯 🏟 🎡 🎢 🎠 ⛲ 🏖 🏝 🏜 🌋 ⛰ 🏔 🗻 🏕 🏠 🏡 🏢 🏥 🏦 🏨 🏪 🏫 ⛪ 🕌'),
  },
  {
    id: 'objects',
    name: 'Objects',
    icon: '💡',
    emoji: split('⌚ 📱 💻 ⌨️ 🖥 🖨 🖱 💾 💿 📷 📸 📹 🎥 📞 ☎️ 📺 📻 🎙 ⏰ ⌛ 📡 🔋 🔌 💡 🔦 🕯 💸 💵 💰 💳 💎 ⚖️ 🔧 🔨 🛠 ⚙️ 🔑 🗝 🔒 🔓 📦 📫 📬 ✉️ 📝 📁 📅 📌 📎 ✂️ 🖊 ✏️ 🔍 📚 📖 🎁 🎈 🎉 🎊'),
  },
  {
    id: 'symbols',
    name: 'Symbols',
    icon: '❤️',
    emoji: split('❤️ 🧡 💛 💚 💙 💜 🖤 🤍 🤎 💔 ❣️ 💕 💞 💓 💗 💖 💘 💝 💯 ✅ ☑️ ✔️ ❌ ❎ ➕ ➖ ➗ ✖️ ❓ ❗ ‼️ ⁉️ 💤 💢 💬 💭 🗯 ♻️ ⚠️ 🚫 ⛔ 🔞 🆗 🆕 🆒 🆓 🔝 🔜 ▶️ ⏸ ⏹ ⏺ 🔀 🔁 🔔 🔕 🎵 🎶'),
  },
];
