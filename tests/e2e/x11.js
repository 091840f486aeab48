// Just enough of the X11 protocol, over the display's local socket, to do two things no command
// line tool here does: close a window the way a window manager's close button does (a
// WM_DELETE_WINDOW message, so the program's own close handling runs) and watch whether any
// top-level window gets mapped at all.

import net from 'node:net';

const pad4 = (n) => (4 - (n % 4)) % 4;
const requestTimeoutMs = 5_000;

const opcodes = { changeWindowAttributes: 2, internAtom: 16, sendEvent: 25, getInputFocus: 43 };
const events = { mapNotify: 19, clientMessage: 33 };
const eventMaskAttribute = 0x800;
const substructureNotifyMask = 1 << 19;

export class X11Connection {
  /** Connects to display ":N" (or "N") through /tmp/.X11-unix/XN. */
  static async open(display) {
    const number = String(display).replace(/^:/, '').split('.')[0];
    const connection = new X11Connection(net.connect(`/tmp/.X11-unix/X${number}`));
    await connection.#handshake();
    return connection;
  }

  #socket;
  #buffer = Buffer.alloc(0);
  #sequence = 0;
  #pending = new Map();
  #setupWaiter = null;
  #failure = null;
  #unreportedError = null;
  root = 0;
  /** Windows mapped on the root since watchMaps(). */
  mapped = [];

  constructor(socket) {
    this.#socket = socket;
    socket.on('data', (chunk) => this.#receive(chunk));
    socket.on('error', (error) => this.#fail(error));
    socket.on('close', () => this.#fail(new Error('X connection closed')));
  }

  #fail(error) {
    this.#failure ??= error;
    this.#setupWaiter?.reject(error);
    this.#setupWaiter = null;
    for (const { reject } of this.#pending.values()) reject(error);
    this.#pending.clear();
  }

  #handshake() {
    return new Promise((resolve, reject) => {
      this.#setupWaiter = { resolve, reject };
      const request = Buffer.alloc(12);
      request.writeUInt8(0x6c, 0); // little-endian
      request.writeUInt16LE(11, 2);
      this.#socket.write(request);
    });
  }

  #receive(chunk) {
    this.#buffer = Buffer.concat([this.#buffer, chunk]);
    if (this.#setupWaiter) {
      if (this.#buffer.length < 8) return;
      const size = 8 + this.#buffer.readUInt16LE(6) * 4;
      if (this.#buffer.length < size) return;
      const setup = this.#buffer.subarray(0, size);
      this.#buffer = this.#buffer.subarray(size);
      const waiter = this.#setupWaiter;
      this.#setupWaiter = null;
      if (setup[0] !== 1) return waiter.reject(new Error('X server refused the connection'));
      const vendorLength = setup.readUInt16LE(24);
      const formats = setup.readUInt8(29);
      this.root = setup.readUInt32LE(40 + vendorLength + pad4(vendorLength) + 8 * formats);
      waiter.resolve();
    }
    while (this.#buffer.length >= 32) {
      const kind = this.#buffer[0];
      const size = kind === 1 ? 32 + this.#buffer.readUInt32LE(4) * 4 : 32;
      if (this.#buffer.length < size) return;
      const message = this.#buffer.subarray(0, size);
      this.#buffer = this.#buffer.subarray(size);
      this.#dispatch(message);
    }
  }

  #dispatch(message) {
    const kind = message[0] & 0x7f;
    if (kind === 0 || kind === 1) {
      const waiter = this.#pending.get(message.readUInt16LE(2));
      if (!waiter) {
        // An error for a request without a reply: the next sync() reports it.
        if (kind === 0) this.#unreportedError ??= new Error(`X error ${message[1]}`);
        return;
      }
      this.#pending.delete(message.readUInt16LE(2));
      if (kind === 0) waiter.reject(new Error(`X error ${message[1]}`));
      else waiter.resolve(message);
    } else if (kind === events.mapNotify) {
      this.mapped.push(message.readUInt32LE(8));
    }
  }

  // Sends one request; requests that have a reply answer it, the others only count a sequence.
  #request(bytes, withReply) {
    if (this.#failure) return Promise.reject(this.#failure);
    this.#sequence = (this.#sequence + 1) & 0xffff;
    const sequence = this.#sequence;
    this.#socket.write(bytes);
    if (!withReply) return Promise.resolve();
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.#pending.delete(sequence);
        reject(new Error('X request timed out'));
      }, requestTimeoutMs);
      this.#pending.set(sequence, {
        resolve: (m) => (clearTimeout(timer), resolve(m)),
        reject: (e) => (clearTimeout(timer), reject(e)),
      });
    });
  }

  async internAtom(name) {
    const nameBytes = Buffer.from(name, 'latin1');
    const request = Buffer.alloc(8 + nameBytes.length + pad4(nameBytes.length));
    request.writeUInt8(opcodes.internAtom, 0);
    request.writeUInt16LE(request.length / 4, 2);
    request.writeUInt16LE(nameBytes.length, 4);
    nameBytes.copy(request, 8);
    return (await this.#request(request, true)).readUInt32LE(8);
  }

  /** A round trip: every request sent before it has been handled when it answers. */
  async sync() {
    const request = Buffer.alloc(4);
    request.writeUInt8(opcodes.getInputFocus, 0);
    request.writeUInt16LE(1, 2);
    await this.#request(request, true);
    const error = this.#unreportedError;
    this.#unreportedError = null;
    if (error) throw error;
  }

  /** Asks the window to close, as a window manager does when its close button is pressed. */
  async requestClose(window) {
    const protocols = await this.internAtom('WM_PROTOCOLS');
    const deleteWindow = await this.internAtom('WM_DELETE_WINDOW');
    const request = Buffer.alloc(44);
    request.writeUInt8(opcodes.sendEvent, 0);
    request.writeUInt16LE(11, 2);
    request.writeUInt32LE(window, 4);
    request.writeUInt32LE(0, 8); // no event mask: delivered to the window's owner
    request.writeUInt8(events.clientMessage, 12);
    request.writeUInt8(32, 13);
    request.writeUInt32LE(window, 16);
    request.writeUInt32LE(protocols, 20);
    request.writeUInt32LE(deleteWindow, 24);
    await this.#request(request, false);
    await this.sync();
  }

  /** From now on, records every window mapped as a child of the root (in `mapped`). */
  async watchMaps() {
    const request = Buffer.alloc(16);
    request.writeUInt8(opcodes.changeWindowAttributes, 0);
    request.writeUInt16LE(4, 2);
    request.writeUInt32LE(this.root, 4);
    request.writeUInt32LE(eventMaskAttribute, 8);
    request.writeUInt32LE(substructureNotifyMask, 12);
    await this.#request(request, false);
    await this.sync();
  }

  close() {
    this.#socket.destroy();
  }
}
