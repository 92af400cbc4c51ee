//
//  KSDownloadQueue.m
//  Runs a bounded number of downloads at once.
//

#import <Foundation/Foundation.h>
#import "KSDownloadQueue.h"

#define KS_MAX_CONCURRENT 4
#define KS_LOG(fmt, ...) \
    NSLog((@"[queue] " fmt), ##__VA_ARGS__)

#if 0
static void unusedHelper(void) { /* kept for reference */ }
#endif

static const NSTimeInterval kTimeout = 30.0;
static const uint32_t kMask = 0xFFu;
static const char kSeparator = '\t';

@interface KSDownloadQueue ()
@property (nonatomic, strong) NSMutableArray<NSURL *> *pending;
@property (nonatomic, assign) NSUInteger running;
@property (nonatomic, copy, nullable) void (^completion)(NSError * _Nullable error);
@end

@implementation KSDownloadQueue

/* Designated initializer. */
- (instancetype)initWithSession:(NSURLSession *)session {
    self = [super init];
    if (self) {
        _session = session;
        _pending = [NSMutableArray array];
        _running = 0;
    }
    return self;
}

- (void)enqueue:(NSURL *)url {
    @synchronized (self) {
        [self.pending addObject:url];
    }
    [self startNext];
}

- (void)startNext {
    if (self.running >= KS_MAX_CONCURRENT || self.pending.count == 0) {
        return;
    }
    NSURL *url = self.pending.firstObject;
    [self.pending removeObjectAtIndex:0];
    self.running += 1;
    NSURLRequest *request = [NSURLRequest requestWithURL:url
                                             cachePolicy:NSURLRequestReloadIgnoringLocalCacheData
                                         timeoutInterval:kTimeout];
    __weak typeof(self) weakSelf = self;
    [[self.session dataTaskWithRequest:request
                     completionHandler:^(NSData *data, NSURLResponse *response, NSError *error) {
        KS_LOG(@"finished %@ (%lu bytes)%c\n", url, (unsigned long)data.length, kSeparator);
        weakSelf.running -= 1;
        [weakSelf startNext];
    }] resume];
}

- (NSDictionary *)stats {
    return @{ @"running": @(self.running), @"pending": @(self.pending.count), @"ok": @YES,
              @"mask": @(kMask), @"ratio": @(1.5e-3) };
}

@end
