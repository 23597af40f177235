// Tollivar's content script: finds login forms, marks them, fills what the background sends and
// tells the background when a form with a password is sent. It asks nothing of Tollivar itself.
(() => {
  "use strict";
  // The popup may load this script again into a tab that already has it.
  if (globalThis.__tollivarContent) return;
  globalThis.__tollivarContent = true;

  const api = globalThis.browser ?? globalThis.chrome;
  const TOP = 2147483647;
  const USER_TYPES = new Set(["text", "email", "tel"]);

  function send(message) {
    try {
      return api.runtime.sendMessage(message).catch(() => null);
    } catch {
      return Promise.resolve(null); // the extension was reloaded under this page
    }
  }

  // ------------------------------------------------------------ fields

  // Only fields a person can see and type into take a value.
  function visible(field) {
    if (!(field instanceof HTMLInputElement) || field.type === "hidden") return false;
    if (field.disabled || field.readOnly) return false;
    const rect = field.getBoundingClientRect();
    if (rect.width < 2 || rect.height < 2) return false;
    if (rect.right + window.scrollX <= 0 || rect.bottom + window.scrollY <= 0) return false;
    const style = getComputedStyle(field);
    return style.display !== "none" && style.visibility === "visible" &&
      Number(style.opacity) > 0.05;
  }

  function autocompleteOf(field) {
    return (field.getAttribute("autocomplete") ?? "").toLowerCase().split(/\s+/);
  }

  function before(a, b) {
    return Boolean(a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING);
  }

  // The login and sign-up field groups of the page: per form, and one for fields in no form.
  function fieldGroups() {
    const byForm = new Map();
    for (const field of document.querySelectorAll("input")) {
      if (!visible(field)) continue;
      const key = field.form ?? document;
      if (!byForm.has(key)) byForm.set(key, []);
      byForm.get(key).push(field);
    }
    const groups = [];
    for (const [form, fields] of byForm) {
      const passwords = fields.filter((f) => f.type === "password");
      if (passwords.length === 0) continue;
      const first = passwords[0];
      const signUp = autocompleteOf(first).includes("new-password");
      const login = signUp ? null : first;
      const fresh = signUp ? passwords : passwords.slice(1);
      const anchor = login ?? fresh[0];
      const user = fields.filter((f) => USER_TYPES.has(f.type) && before(f, anchor) &&
        !autocompleteOf(f).includes("one-time-code")).pop() ?? null;
      groups.push({ form, user, password: login, fresh: fresh[0] ?? null, confirm: fresh[1] ?? null });
    }
    return groups;
  }

  function codeFields() {
    return [...document.querySelectorAll("input")].filter(
      (f) => visible(f) && autocompleteOf(f).includes("one-time-code"));
  }

  // The group a field or button belongs to: its form's, or the one of fields in no form.
  function groupOf(node) {
    if (!(node instanceof Element)) return null;
    const form = node.form ?? node.closest("form") ?? document;
    return fieldGroups().find((g) =>
      [g.user, g.password, g.fresh, g.confirm].includes(node) || g.form === form) ?? null;
  }

  // Sets a value the way typing would: the page's own scripts see input and change.
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  function put(field, value) {
    if (!field || typeof value !== "string" || !visible(field)) return false;
    setValue.call(field, value);
    field.dispatchEvent(new Event("input", { bubbles: true }));
    field.dispatchEvent(new Event("change", { bubbles: true }));
    return true;
  }

  // The group to fill: the one the list was opened for, the focused one, else the first.
  function groupToFill() {
    const groups = fieldGroups();
    return groupOf(list?.anchor) ?? groupOf(document.activeElement) ??
      groups.find((g) => g.password) ?? groups[0] ?? null;
  }

  function fill({ user, password, totp }) {
    let filled = false;
    const group = groupToFill();
    if (group) {
      if (group.user && user) filled = put(group.user, user) || filled;
      if (group.password && password) filled = put(group.password, password) || filled;
    }
    if (totp) for (const field of codeFields()) filled = put(field, totp) || filled;
    return filled;
  }

  function fillNew({ password }) {
    const group = groupOf(list?.anchor) ?? fieldGroups().find((g) => g.fresh);
    if (!group?.fresh) return false;
    const filled = put(group.fresh, password);
    if (group.confirm) put(group.confirm, password);
    return filled;
  }

  // ------------------------------------------------------------ marks, list and bar

  const MARK_SVG =
    '<svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true">' +
    '<rect width="16" height="16" rx="3" fill="#1f6feb"/>' +
    '<circle cx="8" cy="6.4" r="2.7" fill="#fff"/><path d="M6.7 6.4h2.6l0.8 6.1h-4.2z" fill="#fff"/>' +
    "</svg>";

  const marks = new Map(); // field -> {host, mode}
  const ours = new WeakSet(); // the boxes this script put into the page
  let list = null; // {host, frame, anchor}
  let bar = null; // {host, frame}

  // A box in the page that the page's styles and scripts do not reach into.
  function shadowBox(css) {
    const host = document.createElement("div");
    host.style.cssText = "all: initial; position: fixed; z-index: " + TOP + "; " + css;
    const root = host.attachShadow({ mode: "closed" });
    ours.add(host);
    document.documentElement.appendChild(host);
    return { host, root };
  }

  function placeMark(field, mark) {
    const rect = field.getBoundingClientRect();
    const size = Math.min(18, Math.max(12, rect.height - 6));
    mark.host.style.left = `${rect.right - size - 6}px`;
    mark.host.style.top = `${rect.top + (rect.height - size) / 2}px`;
    mark.host.style.width = mark.host.style.height = `${size}px`;
  }

  function addMark(field, mode) {
    const { host, root } = shadowBox("cursor: pointer;");
    root.innerHTML =
      "<style>div{width:100%;height:100%;opacity:.85}div:hover{opacity:1}svg{width:100%;height:100%}</style>" +
      `<div title="${mode === "generate" ? "Generate a password with Tollivar" : "Fill from Tollivar"}">${MARK_SVG}</div>`;
    const mark = { host, mode };
    const face = root.querySelector("div");
    face.addEventListener("mousedown", (event) => {
      event.preventDefault(); // keeps the field's focus
    });
    face.addEventListener("click", (event) => {
      event.preventDefault();
      event.stopPropagation();
      if (event.isTrusted) openList(field, mode);
    });
    marks.set(field, mark);
    placeMark(field, mark);
  }

  function refreshMarks() {
    const wanted = new Map();
    for (const group of fieldGroups()) {
      if (group.password) wanted.set(group.user ?? group.password, "list");
      if (group.fresh) wanted.set(group.fresh, "generate");
    }
    for (const field of codeFields()) if (!wanted.has(field)) wanted.set(field, "list");
    for (const [field, mark] of marks) {
      if (wanted.get(field) !== mark.mode) {
        mark.host.remove();
        marks.delete(field);
      }
    }
    for (const [field, mode] of wanted) {
      if (marks.has(field)) placeMark(field, marks.get(field));
      else addMark(field, mode);
    }
    if (list) placeList();
    return wanted.size > 0;
  }

  function frameStyle() {
    return "border: 0; width: 100%; height: 100%; display: block; color-scheme: dark; " +
      "background: transparent;";
  }

  function placeList() {
    if (!list.anchor.isConnected) {
      closeList();
      return;
    }
    const rect = list.anchor.getBoundingClientRect();
    const width = Math.max(rect.width, 300);
    list.host.style.left = `${Math.max(0, Math.min(rect.left, window.innerWidth - width))}px`;
    list.host.style.top = `${rect.bottom + 2}px`;
    list.host.style.width = `${width}px`;
  }

  async function openList(field, mode) {
    const answer = await send({ type: "open-list", mode });
    if (!answer?.ok) return;
    closeList();
    const { host, root } = shadowBox("height: 64px; border-radius: 8px; overflow: hidden; " +
      "box-shadow: 0 6px 24px rgba(0,0,0,.45);");
    const frame = document.createElement("iframe");
    frame.style.cssText = frameStyle();
    frame.setAttribute("title", "Tollivar");
    frame.src = `${api.runtime.getURL("list.html")}#${answer.token}`;
    root.appendChild(frame);
    list = { host, frame, anchor: field };
    placeList();
  }

  function closeList() {
    list?.host.remove();
    list = null;
  }

  function showBar(token) {
    if (bar?.host.isConnected) return; // the offer is up already
    const { host, root } = shadowBox("left: 0; top: 0; width: 100%; height: 52px; " +
      "box-shadow: 0 2px 12px rgba(0,0,0,.4);");
    const frame = document.createElement("iframe");
    frame.style.cssText = frameStyle();
    frame.setAttribute("title", "Tollivar");
    frame.src = `${api.runtime.getURL("list.html")}#${token}`;
    root.appendChild(frame);
    bar = { host, frame };
  }

  function closeBar() {
    bar?.host.remove();
    bar = null;
  }

  // ------------------------------------------------------------ sent forms

  let lastSent = { key: "", at: 0 };

  function captureFrom(node) {
    const group = groupOf(node);
    if (!group) return;
    const passwordField = group.fresh ?? group.password;
    const user = group.user?.value ?? "";
    const password = passwordField?.value ?? "";
    if (!password) return;
    const key = `${user}\n${password}`;
    if (key === lastSent.key && Date.now() - lastSent.at < 3000) return;
    lastSent = { key, at: Date.now() };
    send({ type: "submitted", user, password });
  }

  document.addEventListener("submit", (event) => captureFrom(event.target), true);
  document.addEventListener("click", (event) => {
    if (!event.isTrusted || !(event.target instanceof Element)) return;
    const button = event.target.closest("button, input[type=submit], input[type=image], [role=button]");
    if (!button) return;
    const form = button.form ?? button.closest("form");
    // In a form only its submit buttons send it; fields in no form go with any button.
    if (!form || button.type === "submit" || button.type === "image") captureFrom(button);
  }, true);
  document.addEventListener("keydown", (event) => {
    if (!event.isTrusted) return;
    if (event.key === "Escape") closeList();
    if (event.key === "Enter" && event.target instanceof HTMLInputElement) captureFrom(event.target);
  }, true);
  document.addEventListener("mousedown", (event) => {
    if (list && event.isTrusted && !list.host.contains(event.target) &&
        ![...marks.values()].some((mark) => mark.host === event.target)) {
      closeList();
    }
  }, true);
  document.addEventListener("focusin", (event) => {
    if (event.target instanceof HTMLInputElement) send({ type: "focus" });
  }, true);

  // ------------------------------------------------------------ from the background

  api.runtime.onMessage.addListener((message, sender, sendResponse) => {
    if (sender.id !== api.runtime.id || !message) return false;
    const forHere = message.origin === undefined || message.origin === location.origin;
    switch (message.type) {
      case "fill":
        sendResponse({ filled: forHere && fill(message) });
        break;
      case "fill-new":
        sendResponse({ filled: forHere && fillNew(message) });
        break;
      case "show-bar":
        if (window === window.top) showBar(message.token);
        sendResponse({});
        break;
      case "close-bar":
        closeBar();
        sendResponse({});
        break;
      case "close-list":
        closeList();
        sendResponse({});
        break;
      case "frame-size": {
        const height = Math.max(40, Math.min(Number(message.height) || 0, 420));
        const box = message.kind === "bar" ? bar : list;
        if (box) box.host.style.height = `${height}px`;
        sendResponse({});
        break;
      }
      default:
        return false;
    }
    return false;
  });

  // ------------------------------------------------------------ watching the page

  let scheduled = false;
  function schedule() {
    if (scheduled) return;
    scheduled = true;
    requestAnimationFrame(() => {
      scheduled = false;
      refreshMarks();
    });
  }

  let settleTimer = 0;
  const onlyOurs = (record) => ours.has(record.target) ||
    (record.type === "childList" &&
      [...record.addedNodes, ...record.removedNodes].every((node) => ours.has(node)));
  new MutationObserver((records) => {
    if (records.every(onlyOurs)) return;
    clearTimeout(settleTimer);
    settleTimer = setTimeout(schedule, 150);
  }).observe(document.documentElement, { childList: true, subtree: true, attributes: true,
    attributeFilter: ["type", "style", "class", "hidden", "autocomplete"] });
  window.addEventListener("scroll", schedule, { capture: true, passive: true });
  window.addEventListener("resize", schedule, { passive: true });

  refreshMarks();
  send({ type: "frame" }).then((answer) => {
    if (answer?.ok && answer.bar) showBar(answer.bar);
  });
})();
