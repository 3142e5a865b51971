// A file named arguments[0] of the bytes arguments[1] dropped on the page, as a user drops one.
const file = new File([new Uint8Array(arguments[1])], arguments[0]);
const transfer = new DataTransfer();
transfer.items.add(file);
document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true}));
